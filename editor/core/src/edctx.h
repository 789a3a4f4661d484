#pragma once
// Edit contexts: the saved module state of one open design, swapped by each view around every
// call into the core, so that several schematic windows each edit their own design.
#include "dbsch.h"
#include "undodb.h"

struct EditContext {
    std::int32_t reserved;  // set to 1 once the owning view's window exists
    void* identity;         // the design whose state the record holds (its view)
    DesignState design;     // modified flag, lists, digitised points, cells, canvas
    std::int32_t uniqueid;
    char* basename;
    char* fullname;
    EditContext* context;     // the record that is current while this design is
    UndoEntry* undo_current;  // each design keeps its own undo
    UndoEntry* undo_previous;
};

void ctx_save(EditContext* rec);
void ctx_restore(EditContext* rec);
void ctx_snapshot(EditContext* rec);
void* ctx_switch(EditContext* save_into, EditContext* make_current);
EditContext* ctx_activate(EditContext* rec);
void ctx_save_if_current(EditContext* rec);
void ctx_forget(EditContext* rec);
// Binds a fresh, empty design to a record under an identity and makes it current.
void ctx_bind(EditContext* rec, void* identity);
void* ctx_current_identity();
EditContext* ctx_current();

int symbol_rename_refs(EditContext* rec, const char* old_name, const char* new_name, const char* directory);
int set_text_scale_sign(EditContext* rec, int size);

// Brackets one call into the core with a view's context made current.
class ContextScope {
public:
    explicit ContextScope(EditContext* view);
    ~ContextScope();
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;

private:
    EditContext* view_;
    EditContext saved_{};
};

// Test support.
void ctx_reset();
