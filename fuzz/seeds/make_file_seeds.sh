#!/usr/bin/env bash
# Seeds of the fuzz targets that read whole designs, data files, settings and start-up options,
# made from the tree's own files (fixtures, setup files, test data). Run from the tree's root;
# each seed is named "seed-..." in its target's corpus. A target's first byte picks its kind.
set -euo pipefail
c=fuzz/corpus
sch=testdata/schematics
seed() {  # seed TARGET NAME SELECTOR-BYTE FILE... (files joined by lines "%%")
  local target=$1 name=$2 sel=$3; shift 3
  mkdir -p "$c/$target"
  {
    [ -n "$sel" ] && printf "\\x$sel"
    local first=1
    for f in "$@"; do
      [ $first = 1 ] || printf '\n%%%%\n'
      first=0
      cat "$f"
    done
  } > "$c/$target/seed-$name"
}

for top in top amp sys_top rfchain lev_top pair stage page1 loop_a; do
  seed system_netlist_run "$top" 00 "$sch/$top.sch"
  seed circuit_netlist_run "$top" 00 "$sch/$top.sch"
done
seed system_netlist_run sys_top-o 03 "$sch/sys_top.sch"
seed circuit_netlist_run amp-o 03 "$sch/amp.sch"

nport=engine/core/tests/data/nport
seed data_block_files s1p 03 "$nport/pad.s1p"
seed data_block_files s2p 04 "$nport/amp.s2p"
seed data_block_files s3p 05 "$nport/hyb.s3p"
seed data_block_files s4p 06 engine/rf/tests/data/four4.s4p
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
printf '! sections\nSPARAMETERS RI\n1GHZ 0.1 0\n2GHZ 0.2 0.1\n' > "$tmp/f.dsp"
seed data_block_files dsp 00 "$tmp/f.dsp"
printf 'Q1: 2PORT\n# GHz S MA R 50\n1 0.5 0 2 0 0.1 0 0.4 0\n' > "$tmp/dev.dat"
seed data_block_files device 01 "$tmp/dev.dat"

printf '[design2]\np other\\path\n[sch:sym]\nT\nc top top0\n_\n[tools]\nt Mon Jan  1 00:00:00 2024 extracted pnltest -k a -p b\n[attributes]\np x y 0 0 100 0 1 R:5\n[comments]\nkept comment\n' > "$tmp/d2.dsn"
seed design2 sample "" "$tmp/d2.dsn"
seed design2 pages "" "$sch/pages.dsn"

printf '1\n0\n0.5\n-0.25\n' > "$tmp/src.mat"
printf '2\n3\n4\n1\n' > "$tmp/perm.mat"
for s in 0 1 2 3 4; do seed time_sources "system$s" "0$s" "$tmp/src.mat" "$tmp/perm.mat"; done

seed typed_settings brvt85 "" homeset/brvt85.ini

seed editor_options cadrc "" homeset/cad.rc editor/core/tests/data/viadsn.dsn editor/core/tests/data/loopa.dsn \
  "$sch/res.sym"
seed editor_options fixtures "" "$sch/cad.rc" "$sch/pages.dsn" editor/core/tests/data/loopb.dsn "$sch/amp.sym"

seed shell_settings home "" homeset/brevinor.ini
printf '[Settings]\nWindowPos=0,1,-1,-1,-1,-1,10,20,810,620\n[Program Messages]\nDockID=59422\nIsDocked=1\nIsVisible=1\nWidth=300\nFloatAt=100,100\nDockAt=0,0\nDockingSize=300,200\nFloatingSize=400,300\nColorBackground=255,255,255\nColorText=0,0,0\nTextFont=-12,0 "DejaVu Sans Mono"\n' > "$tmp/panes.ini"
seed shell_settings panes "" "$tmp/panes.ini"

for log in netlist/sch2wz/tests/golden/*.log netlist/sch2yq/tests/golden/*.log; do
  seed error_log "$(basename "$(dirname "$(dirname "$(dirname "$log")")")")-$(basename "$log" .log)" "" "$log"
done

# Project files and a tree file as the project manager writes them.
printf '[Project]\nProjectID=lpf\nDateCreated=11/14/23 22:13:20\nTopLevelSchematic=/w/filt/lpf.sch\nSimulator=1\nLocation=/w/filt/\nOwner=user\nRelativePath=\nProjectVersion=40\n \n[Search Paths]\nSearchPath0=/w/lib\nSearchPath1=/w/more\n[Session]\nPdfFiles0=/w/doc.pdf\n[MRU List]\n/w/filt/lpf.sch=1\n' > "$tmp/p.ssp"
seed project_file project "" "$tmp/p.ssp"
printf 'lpf /w/filt/lpf.sch\n 1 stage U1 /w/filt/stage.sch\n  2 cell X1 /w/filt/cell.sch\nFiles\n/w/filt/lpf.sch 0 res.sym stage.sym\n' > "$tmp/tree.st"
seed project_file tree "" "$tmp/tree.st"

# Circuits as the front end reads them, with engine messages that name their lines.
chain='SYS\nL1: IND 1 2 L=8nH\nC1: CAP 2 0 C=3.2pF\nF: 2POR 1 2\nEND\nSOURCE\nSRC: FREQ STEP 1GHZ 2GHZ 0.5GHZ\nEND\n'
printf "$chain"'OUT\nPRI F S\nPRI F SdB R1 50 Z2 25 10\nPRI F S GD12 PERT 0.002\nPRI K VG GD\nEND\n%%%%\nLine No: 2 Invalid keyword\nLine No: 40 Unknown node\nplain message\n' > "$tmp/c.sph"
seed circuit_text requests "" "$tmp/c.sph"
printf "K: 4000\r\n${chain//\\n/\\r\\n}OUT\r\nPRI K SdB\r\nEND\r\n" > "$tmp/k.sph"
seed circuit_text crlf "" "$tmp/k.sph"
for s in rfchain sys_top lev_top amp; do seed circuit_text "$s" "" "netlist/sch2wz/tests/golden/$s.sph"; done

# Symbols as both editors write them, one with a text that ends in a carriage return.
for s in "$sch/amp.sym" "$sch/res.sym" "$sch/rfchain.sym" "$sch/pair.sym" editor/core/tests/data/hier.golden.sym \
  editor/core/tests/data/block.golden.sym; do
  seed symbol_editor "$(basename "$s" .sym)" "" "$s"
done
printf '[symbol2]\nbbox 0 0 64 64\nport 0 32 100 0 in symbol 1 0 32 0\n[attributes]\np 0 70 50 0 1 note:ends in cr\r\n[layers]\nr 0 0 0 64 64\n' > "$tmp/cr.sym"
seed symbol_editor cr "" "$tmp/cr.sym"

# The synthesis tools' circuits: a filter ladder and a Smith-chart match.
printf '! n = 3\nCIRCUIT\nyqunhier\t0\t0\t1\t0\t0\t1\t0\t0\nWIRE\t2\t0\t1\t1\t0\t4\nyqind1\t0\t0\t0\t0\t0\t2\t1\t2\t1\tL:7.96NH\nWIRE\t2\t2\t3\t1\t0\t4\nyqunhier\t0\t0\t1\t0\t0\t1\t3\t0\nWIRE\t2\t2\t6\t2\t270\t6\t0\t2\nyqcap1\t0\t0\t0\t0\t270\t2\t6\t7\t1\tC:6.37PF\nyqsconn GND\t0\t0\t1\t0\t0\t1\t7\t1\tconnectortype:global\nEND\nFREQUENCY\n0.25GHZ 3GHZ 0.25GHZ\nEND\nVARIABLE\n2\tA:1\tB:2\nEND\n' > "$tmp/ladder.flt"
seed synthesis_import filter 00 "$tmp/ladder.flt"
printf 'Smith chart circuit\nind 1 2 L=3.3 0\ncap 2 0 C=1.5 1\ntrl 2 3 Z=50 E=90 0\n  port 1 3  \n\nend\n' > "$tmp/match.smt"
seed synthesis_import smith 01 "$tmp/match.smt"

# Colour files and the start-up files the rewrites change.
printf 'gridsize 32\nlib+other+%s\n' "$sch" > "$tmp/words"
seed colour_files homeset "" homeset/durodid.col homeset/durodid.rc homeset/cad.rc "$tmp/words"
seed colour_files zozuv "" homeset/zozuv.col homeset/zozuv.rc "$sch/cad.rc" "$tmp/words"

# The project's texts: its tree file, a schematic, a netlist, a rules-check report and the
# machine registry, then the names of a rename and of files and tools.
printf '.LIB "models.lib"\nD1: DATA FILE=amp.s2p\nD2: DATA file=sub/two.s2p\nD3: DATA FILE=$KTPARTBANK/x.s2p\nD4: DATA FILE=/abs/three.s2p\nD5: DATA FILE=../up.s2p\n' > "$tmp/n.ckt"
printf 'QC/ERC report\n3 errors found\nU1 unconnected pin\n  X2 two outputs  \n' > "$tmp/r.erc"
printf 'stage\nstage2\nlpf\n-o\n/w/filt/lpf.sch\n' > "$tmp/names"
seed project_texts project "" "$tmp/tree.st" "$sch/rfchain.sch" "$tmp/n.ckt" "$tmp/r.erc" homeset/machine.reg "$tmp/names"
seed project_texts pages "" "$tmp/tree.st" "$sch/page1.sch" netlist/sch2wz/tests/golden/pages.sph "$tmp/r.erc" \
  fuzz/corpus/registry/machine.reg "$tmp/names"
