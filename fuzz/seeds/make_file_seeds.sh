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
