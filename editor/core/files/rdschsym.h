#pragma once
// Reader of schematic (".sch") and symbol (".sym") files into the design database, with the
// design-list (".dsn") indirection, the upgrade of older schematics and the resolution of
// wire-end connection texts into links.
#include "dbsch.h"

// Results. DB_DONE ("done") when the read worked; otherwise one of these texts (the
// starred ones in the comments are printed by the reader itself).
extern const char* const READ_CANT_READ;  // "\nCan't read file '%s' : %s"
// READ_UNABLE_TO_LOAD                            "\nUnable to load schematic '%s'" (dbsch.h)
extern const char* const READ_NO_CONTENT;        // * "\nFile '%s' has no actual content"
extern const char* const READ_BAD_ENTRY;         // * "\n%s: Bad entry in file: %s"
extern const char* const READ_DUPLICATE;         // * "\nDuplicate %s entry in input file: %s"
extern const char* const READ_EARLY_EOF;         // * "\nEnd of File came before end of entry, file: %s"
extern const char* const READ_NO_ELEMENT;        // * "\nNo Element to assign properties to in file: %s"
extern const char* const READ_REQUIRED_MISSING;  // * "\nRequired entry: %s missing from file: %s"

// The system's text for the last file that could not be opened.
const char* read_error_text();

// The reader keeps the working lists of its last schematic read for the next one; this gives
// their memory back.
void read_release_lists();

// Schematic reading modes: 2 or 3 keep the "[tools]" and "[comments]" lines, 4 or 5 skip them.
[[nodiscard]] const char* read_sch(const char* name, char** full, DesignObject** list, PropertyRecord** props,
                                   TextRecord** comments, TextRecord** tools, int mode);
// The name already found: upgrade check, section read, connection processing.
[[nodiscard]] const char* read_sch_file(const char* name, char** full, DesignObject** list, PropertyRecord** props,
                                        TextRecord** comments, TextRecord** tools, int mode);

// Symbol read flags.
enum {
    SYM_QUIET = 1,
    SYM_UNIQ = 2,  // "uniq" sets uniqueid, and an empty symbol is accepted
    SYM_SKIP_TOOLS = 4,
    SYM_SKIP_ALL = 8,
    SYM_SKIP_NOTES = 16,  // also skips tools and comments
};
// Items newest first, attributes in file order; bbox gets the "bbox" corners; the comment and
// tool lines when asked for (and not skipped by the flags).
[[nodiscard]] const char* read_symbol(const char* name, char** full, SymbolItem** items, PropertyRecord** attrs,
                                      int bbox[4], int* has_attributes, int flags, TextRecord** comments = nullptr,
                                      TextRecord** tools = nullptr);

int uniq_fixup(DesignObject* list);
