#pragma once
// Commands of the table whose work this editor does not do yet: each says so when run, so that
// the table holds every command word and abbreviations resolve against all of them.
void cm_option(const char* args);
void cm_txtdlg(const char* args);
void cm_txtsizedlg(const char* args);
void cm_analyse(const char* args);
void cm_smithtool(const char* args);
void cm_filtertool(const char* args);
