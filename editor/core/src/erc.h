#pragma once
// The quick electrical rule check (":qcheck"): every active instance's pins are checked for
// connection, outputs that meet, outputs on global connectors, and widths against their wires;
// each finding is a marker property at the pin and a line of the error file beside the
// design, and the offending instances are selected.
void cm_qcheck(const char* args);
