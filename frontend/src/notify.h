#pragma once
// The project manager's notices: what the front end tells the project window, and what it asks.
#include <cstdint>

namespace jq {

// Codes the front end sends.
enum : int {
    PN_OPENED = 200,
    PN_CLOSED = 201,
    PN_SAVED_AS = 202,
    PN_MENU = 208,
    PN_ACCELERATORS = 209,
    PN_REFRESH_NETLIST = 215,
    PN_ANALYSIS_DIALOG = 216,
    PN_TITLE = 234,
    PN_MAY_ANALYSE = 237,
    PN_MAY_OPEN = 248,
    PN_BUSY = 304,
    PN_COPY = 314,
    PN_ACTIVATED = 315,
    PN_FATAL = 329,
    PN_MAY_ANALYSE_IN_PROJECT = 330,
};
// Codes the project manager sends the front end's view.
enum : int { PN_RELOAD = 206, PN_CLOSE_OUTPUT = 235, PN_ENABLE_ANALYSIS = 304, PN_REFRESH_REPORTS = 334 };
enum : int { kSenderFrontEnd = 145, kSenderOpenQuery = 155 };

// The project window's answer (its result word), or 0 and nothing sent without a project window.
std::intptr_t NotifyProject(int code, std::intptr_t argument, const void* second);
// Whether the saved reports may go: asked when a report file exists, which Yes deletes.
int ConfirmDeleteReports();
// A record from the project manager to the view; true when its sender is one the view serves.
bool AcceptedSender(std::intptr_t sender);
// What the view does with it: the record's result word.
std::intptr_t OnProjectNotice(int code, std::intptr_t argument, const char* text);

}  // namespace jq
