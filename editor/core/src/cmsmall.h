#pragma once
// Small commands: the symbol search path (":path", ":delpathdir"), the working directory
// (":pwd"), ":echo", ":sleep", the tool-bar and window commands that reach other windows
// (":toolbar", ":transferfocus") and ":quit".
#include <string>

// An argument as one word with its blanks: put between double quotes and taken back.
std::string argument_word(const char* args);

void cm_path(const char* args);
void cm_delpathdir(const char* args);
void cm_pwd(const char* args);
void cm_echo(const char* args);
void cm_sleep(const char* args);
void cm_toolbar(const char* args);
void cm_transferfocus(const char* args);
void cm_quit(const char* args);
