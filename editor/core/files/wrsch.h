#pragma once
// Schematic file writer and the ways a design reaches disk: ":write", writing under a name
// through a temporary file with the overwrite question, the timed automatic backup, the
// paste file and the file copy they use.
#include <string>

#include "dbsch.h"

extern const char* const WRITE_CANT_WRITE;

// printf onto the end of a text.
void text_appendf(std::string& out, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));  // "\nCan't write file '%s' : %s"
// The "p" lines of a property list, as schematic and symbol files carry them.
void property_lines(std::string& out, const PropertyRecord* p);

// The full path (*full) when written, else WRITE_CANT_WRITE; write_error_text() then names
// the cause. chain: 0 the design links, 1 the selection links.
[[nodiscard]] const char* write_sch(const char* path, char** full, TextRecord* comments, TextRecord* tools,
                                    DesignObject* first, int chain);
const char* write_error_text();
// The schematic text write_sch writes; empty with *why set when the design holds text the
// format cannot carry.
std::string schematic_text(TextRecord* comments, TextRecord* tools, DesignObject* first, int chain, std::string* why);
// Null when the text can stand in the file, else what is wrong with it. what: OBJ_NOTE
// (a note line), OBJ_BOX (a box label), OBJ_INSTANCE (an instance label), OBJ_WIRE (a name).
[[nodiscard]] const char* sch_text_unwritable(int what, const char* text);

// Writes text to path through a temporary file in the same folder renamed over it, so that a
// failed write leaves the old file. 0 done, 1 the file cannot be created, 2 a write failed
// (errno tells why).
[[nodiscard]] int write_text_file(const char* path, const std::string& text);

// What a save of the design came to. file: the file written (the design's name from now on),
// or the one that could not be; reason: why it failed, in the system's words. A save the user
// stopped (a dialog cancelled, a replacement refused) failed with no file and no reason.
struct SaveResult {
    bool saved = false;
    std::string file;
    std::string reason;
    explicit operator bool() const { return saved; }
};

// Saves the design as ":write name" does (an empty name asks for one) and tells the outcome.
[[nodiscard]] SaveResult save_design(const char* name);

using WriteDoneHook = void (*)(const char* result);
// The save of ":write" without its check of the design's own symbol; hook hears the end.
SaveResult write_design(const char* name, WriteDoneHook hook);
enum { WRITE_EXISTING = 1, WRITE_NEW = 2, WRITE_BACKUP = 3, WRITE_COMMAND = 4 };
int write_to_file(const char* path, int mode, int completion);
void write_done(const char* result);
// Why the last write of a design to a file failed ("Can't write file '...' : reason"), empty
// when none failed since the last call.
std::string take_write_failure();

void backup_dir_init();
// The backup directory, or null when there is none.
const char* backup_dir();
void arm_autobackup();
void autobackup_tick();
// The 30 000 ms backup timer driven by the tick clock: one tick for every period passed.
void autobackup_timer_poll();
void write_paste_file();
int is_writing_paste();

// 0 done, 1 the source cannot be opened, 2 the target cannot be created or written.
[[nodiscard]] int copy_file(const char* source, const char* target, int move);

// Forgets the module state (tests, editor end).
void write_state_reset();
