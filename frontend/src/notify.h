#pragma once
// The project manager's notices (plugkit/plugmsg.def): what the front end tells the project
// window, and what it asks.
#include <cstdint>

#include "plugkit/plugmsg.h"

namespace jq {

// The project window's answer (its result word), or 0 and nothing sent without a project window.
std::intptr_t NotifyProject(int code, std::intptr_t argument, const void* second);
// Whether the saved reports may go: asked when a report file exists, which Yes deletes.
int ConfirmDeleteReports();
// A record from the project manager to the view; true when its sender is one the view serves.
bool AcceptedSender(std::intptr_t sender);
// What the view does with it: the record's result word.
std::intptr_t OnProjectNotice(int code, std::intptr_t argument, const char* text);

}  // namespace jq
