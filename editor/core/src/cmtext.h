#pragma once
// Free texts and labels placed and moved by hand: ":text" makes a text, edits it in the text
// dialog and puts it at the digitised points or where it is dragged; ":movetext" drags the
// labels of the current set, one at a time unless `grouptext` says otherwise; ":import" brings
// a port instance for each pin of a symbol into the schematic.
void cm_text(const char* args);
void cm_movetext(const char* args);
void cm_import(const char* args);

void text_state_reset();
