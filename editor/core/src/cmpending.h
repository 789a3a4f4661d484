#pragma once
// Commands of the table whose work this editor does not do yet: each says so when run, so that
// the table holds every command word and abbreviations resolve against all of them.
// ":option" of an editor whose settings the Preferences pages do not know.
void cm_option_unavailable(const char* args);
