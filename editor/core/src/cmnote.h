#pragma once
// Texts, labels and notes: ":modtext" changes the orientation, justification, scale and
// visibility of the texts of the current set; ":relabel" gives its objects new labels one after
// another; ":note" draws a note box and fills it with lines of text, laid out to fit its frame.
#include "dbsch.h"

// A note box being filled: its frame and text size, and the text lines laid out so far.
struct NoteLayout {
    int left = 0, top = 0, right = 0, bottom = 0;
    int size = 100;
    TextRecord* lines = nullptr;  // owned until handed to the note object
    int count = 0;
};
// Adds a typed line, broken at blanks where it does not fit between the margins; a line of
// blanks adds nothing. False (with a message) for a line the schematic file cannot carry.
bool note_add_line(NoteLayout* note, const char* text);
// Moves the bottom of the frame below the last line when the text reaches past it; true when
// it moved.
bool note_fit_frame(NoteLayout* note);

void cm_modtext(const char* args);
void cm_relabel(const char* args);
void cm_note(const char* args);
// The text-style dialogs on the texts and note boxes of the current set ("newtext": a text just
// made, which an empty answer leaves); one scale for every property of the design.
void cm_txtdlg(const char* args);
void cm_txtsizedlg(const char* args);

void note_state_reset();
