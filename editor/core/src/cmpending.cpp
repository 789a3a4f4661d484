#include "cmpending.h"

#include "edhooks.h"

namespace {

void not_yet(const char* word) { message_outf("\n'%s': not available in this editor yet", word); }

}  // namespace

void cm_option_unavailable(const char*) { not_yet(":option"); }
void cm_txtdlg(const char*) { not_yet(":txtdlg"); }
void cm_txtsizedlg(const char*) { not_yet(":txtsizedlg"); }
void cm_analyse(const char*) { not_yet(":analyse"); }
