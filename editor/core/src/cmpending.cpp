#include "cmpending.h"

#include "edhooks.h"

namespace {

void not_yet(const char* word) { message_outf("\n'%s': not available in this editor yet", word); }

}  // namespace

void cm_option(const char*) { not_yet(":option"); }
void cm_qcheck(const char*) { not_yet(":qcheck"); }
void cm_smithtool(const char*) { not_yet(":smithtool"); }
void cm_filtertool(const char*) { not_yet(":filtertool"); }
