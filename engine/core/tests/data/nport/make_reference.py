#!/usr/bin/python3
# Reference values for the n-port data tests: every sample file read by scikit-rf and
# renormalised to 50 ohms, written as C++ tables (S row-major, real and imaginary).
import os

import numpy

# This scikit-rf still names numpy's removed aliases.
for _alias, _type in (("complex", complex), ("float", float), ("int", int)):
    if not hasattr(numpy, _alias):
        setattr(numpy, _alias, _type)
import skrf  # noqa: E402

here = os.path.dirname(os.path.abspath(__file__))
files = ["amp.s2p", "pad.s1p", "z75.s1p", "y75.s2p", "hyb.s3p", "six.s6p"]
out = ["#pragma once", "// Made by make_reference.py with scikit-rf; do not edit.", "#include <vector>", "",
       "struct NportReference {", "  const char* file;", "  int ports;", "  std::vector<double> freqs;",
       "  std::vector<double> s;  // per point, row-major (re, im)", "};", "",
       "inline const NportReference kNportReference[] = {"]
def immittance_file(path, ports):
    # This scikit-rf reads S files only: Y and Z files (RI, GHz, R 75, one point a line) are
    # taken apart here and converted with scikit-rf's own z2s and y2s.
    rows = [l.split() for l in open(path) if l.strip() and l[0] not in "!#"]
    freqs = numpy.array([float(r[0]) * 1e9 for r in rows])
    m = numpy.array([[complex(float(r[1 + 2 * k]), float(r[2 + 2 * k])) for k in range(ports * ports)] for r in rows])
    m = m.reshape(len(rows), ports, ports)
    if ports == 2:
        m = m.transpose(0, 2, 1)  # the two-port order 11 21 12 22
    kind = open(path).read().split("#")[1].split()[1].lower()
    if kind == "z":
        s = skrf.network.z2s(m * 75.0, z0=50)
    else:
        s = skrf.network.y2s(m / 75.0, z0=50)
    return freqs, s


for f in files:
    path = os.path.join(here, f)
    if f in ("z75.s1p", "y75.s2p"):
        freqs, s = immittance_file(path, int(f[-2]))
    else:
        nw = skrf.Network(path)
        nw.renormalize(50)
        freqs, s = nw.f, nw.s
    ports = s.shape[1]
    vals = []
    for k in range(len(freqs)):
        for i in range(ports):
            for j in range(ports):
                v = s[k, i, j]
                vals += [v.real, v.imag]
    out.append('    {"%s", %d, {%s}, {%s}},' % (f, ports, ", ".join(repr(float(x)) for x in freqs),
                                               ", ".join("%.9g" % x for x in vals)))
out.append("};")
open(os.path.join(here, "nport_reference.h"), "w").write("\n".join(out) + "\n")
