/*
 * Answers ":option" with a message naming the word; no dialog opens.
 */
#include "cmpending.h"

#include "edhooks.h"

namespace {

void not_yet(const char* word) { message_outf("\n'%s': not available in this editor yet", word); }

}  // namespace

void cm_option_unavailable(const char*) { not_yet(":option"); }
