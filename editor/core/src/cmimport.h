#pragma once
// Circuits handed over by the synthesis tools, built in the current schematic with the editor's
// own commands: ":filtertool" reads the filter tool's small netlist, ":smithtool" the matching
// circuit of the Smith-chart tool (and deletes its file).
void cm_filtertool(const char* args);
void cm_smithtool(const char* args);
