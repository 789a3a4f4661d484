#include "cmsmall.h"

#include "cmload.h"
#include "dbsch.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edutil.h"

namespace {

void quit_step(const char*) { ed_design.modified = 0; }

}  // namespace

void cm_path(const char* args) {
    if (args && *args) {
        if (const char* err = path_set_symbol_path(args)) {
            message_outf("\n%s", err);
            return;
        }
        message_out("\nSearch path updated");
        return;
    }
    char** dirs = path_list_copy(&path_symbol_list);
    char* joined = path_list_join(dirs);
    message_out("\n");
    message_out(joined ? joined : "");
    nu_free(joined);
    free_array(dirs);
}

void cm_pwd(const char*) {
    char* here = nullptr;
    path_canon(".", nullptr, &here, 0);
    message_outf("\nCurrent working directory is: %s", here ? here : ".");
    nu_free(here);
}

void cm_echo(const char* args) {
    message_out("\n");
    message_out(args ? args : "");
}

void cm_quit(const char*) {
    if (ed_design.modified)
        save_changes_then(quit_step, "", nullptr);
    else
        quit_step("");
}
