#pragma once
// Printing the design (":plot", ":setupplotter"), copying the view to the clipboard
// (":copyclip"), the colour table (":color", ":cload") and the colour and line width of kinds
// of object (":linestyle").
void cm_plot(const char* args);
void cm_setupplotter(const char* args);
void cm_copyclip(const char* args);
void cm_color(const char* args);
void cm_cload(const char* args);
void cm_linestyle(const char* args);

// The folder the colour dialog saves its colour file into while ":color" has it open, or null.
const char* colour_directory();
