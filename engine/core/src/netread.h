#pragma once
// The system netlist reader: logical lines (comments, "+" continuations, CR LF and LF alike),
// the section loop with its top-level variable lines, deferred SYS/LAD/BLK blocks, and the
// token routines that every section reader uses.
//
// The reader works on its own copy of the host's text, which stays alive until the next parse
// (or nl_release_text), because records built while reading may point into it.

// Readers of the sections that belong to other modules. Each is entered with its header line
// current, reads its own lines with nl_next_line and returns with its closing END line current.
// A null entry skips the section up to its END line (the frequency line is then passed over).
struct NlSectionReaders {
    void (*data_block)(char* header);    // DAT
    void (*source_block)(char* header);  // SOU
    void (*sweep_block)(char* header);   // SWE
    // FRE: the variable statement, from the start of the line's first field (FREQ and its values).
    // Returns where the statement stopped when that is a section line to handle, else null.
    char* (*frequency_line)(char* statement);
    // SYS, LAD, BLK, read after the scan. kind: 0 SYS, 1 LAD, 2 BLK; the reader writes the block's
    // 8-character name into name; top_level is set for the last block of the netlist.
    void (*system_block)(char* first_line, int kind, char name[9], int top_level);
};

void nl_set_section_readers(const NlSectionReaders* readers);  // null: none

// Reads a whole netlist; returns the parse error count (1 for a null or empty text).
[[nodiscard]] int nl_read_netlist(const char* text, int first_line);
void nl_release_text();

// Line service.
char* nl_start_text(char* position, int line);
char* nl_next_line();
void nl_skip_to_end(char* position);
char* nl_next_position();  // where the next logical line starts
int nl_line();             // number of the last physical line consumed
int nl_error_count();

// Set when a SOU, respectively SWE, block was read (the sweep flag also when there is no SOU).
extern int nl_source_section;
extern int nl_sweep_section;

// Token routines.
int nl_get_field(char* dest, const char* src, const char* separators, int width);
int nl_key_index(const char* keys, const char* field, int width);
[[nodiscard]] int nl_get_int(const char* src, long* out);
