#pragma once
// Path texts of the editors: "~" and ~name directories from the editor settings file,
// "+"-joined search lists, canonical full names, finding and opening files along the lists,
// word splitting and the start-up options of "cad.rc" and the command line.
// Both separators are accepted everywhere; the one written is PATH_SEP.
#include <cstddef>
#include <cstdio>

constexpr char PATH_SEP = '/';
inline bool path_is_sep(char c) { return c == '\\' || c == '/'; }

const char* path_settings_file();
// The "into" routines write into *out (cut to size - 1) or, when *out is null or size 0, into a
// new block stored through out; they return the length.
std::size_t path_expand_tilde(const char* path, const char* name, char** out, std::size_t size);
const char* path_tilde_home(const char* tilde_name);
std::size_t path_canon(const char* path, const char* name, char** out, std::size_t size);
std::size_t path_dircat(const char* dir, const char* name, char** out, std::size_t size);
char* path_find_ext(const char* name);
char* path_strip_ext(char* name, const char* ext);
const char* path_file_part(const char* path);
char* path_dir_part(char* path);
const char* path_last_separator(const char* path);

struct PathList {
    const char* default_text;
    char* text;   // current text, or null until first use
    char** dirs;  // null-terminated canonical directories, or null until first use
};
extern PathList path_rc_list;      // where "cad.rc" is searched
extern PathList path_k_list;       // start-up command files (option -k)
extern PathList path_symbol_list;  // symbols and designs (option -p, :path)

// Error texts: null when the call worked.
[[nodiscard]] const char* path_set_list(PathList* list, const char* text);
[[nodiscard]] const char* path_set_rc_path(const char* text);
[[nodiscard]] const char* path_set_k_path(const char* text);
[[nodiscard]] const char* path_set_symbol_path(const char* text);
[[nodiscard]] char** path_expand_list(const char* text, const char* separators);
[[nodiscard]] char** path_list_copy(PathList* list);
[[nodiscard]] char* path_list_text(PathList* list);
[[nodiscard]] char* path_list_join(char* const* dirs);
int path_list_remove(PathList* list, const char* dir);
void path_list_assign(PathList* to, const PathList* from);
void path_list_clear(PathList* list);
void path_list_take(PathList* to, PathList* from);
// Rebuilds every list from its default at the next use (tests, a new start).
void path_lists_reset();

[[nodiscard]] int path_search(const char* name, const char* const* exts, const char* const* dirs, char* out,
                              std::size_t size);
// *full always receives a new block with the full name (free with nu_free).
[[nodiscard]] std::FILE* path_open(const char* name, const char* const* exts, const char* mode, const char* const* dirs,
                                   char** full);

// The words share one block: nu_free(*words) releases them all.
[[nodiscard]] const char* path_split_words(const char* text, int* count, char*** words);
// Each word its own block: free_array(*words).
[[nodiscard]] const char* path_split_command_line(const char* text, int* count, char*** words);
// Words as from path_split_words; *full the options file found, or null.
[[nodiscard]] const char* path_read_rc_options(const char* program, int* count, char*** words, char** full);

// A conversion written with parentheses hands its value to the callback: the text for "s",
// the address of the converted value otherwise; the callback returns null or an error text.
using PathOptionCallback = const char* (*)(const void* value);
struct PathOptionSpec {
    const char* text;  // "-w %d", "-p %(s)", "-x", "-q!"
    void* target;      // int for switches and d, char for c, char* for s, float for f, unsigned for o and x
    PathOptionCallback callback;
};
struct PathOption {
    char* name;
    void* target;
    char mark;  // '!' clears, '^' toggles, anything else sets
    int has_callback;
    char format[4];  // "%d", or empty for a switch
    PathOptionCallback callback;
};
[[nodiscard]] const char* path_parse_option_specs(int n, const PathOptionSpec* specs, PathOption* records);
void path_free_option_records(int n, PathOption* records);
// Parses the "cad.rc" line of program (when given), then the argument words from the second
// on. On return *argc and *argv give the words left; after an error they start after the
// offending word, so that a caller may go on parsing.
[[nodiscard]] const char* path_parse_options(const char* program, int* argc, char*** argv, char** full, int n,
                                             const PathOptionSpec* specs);
