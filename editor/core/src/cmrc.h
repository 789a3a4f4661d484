#pragma once
// Making a setting permanent: ":writerc" keeps a variable's value as a ":set" line of the
// editor's start-up command file, ":writepath" a symbol search list as the "-p" option of the
// suite's programs in "cad.rc". Each copies the file read at start-up (or written last),
// replaces its own lines, and writes into the folder that `controldir` chooses.

// The ten programs whose "cad.rc" entries ":writepath" writes, in their order.
extern const char* const RC_PATH_PROGRAMS[10];

// The folder `controldir` chooses, with its separator: "./", "~/" expanded, or the library's.
[[nodiscard]] char* control_file_path(const char* file);

void cm_writerc(const char* args);
void cm_writepath(const char* args);
