/*
 * Finds the document for an element and opens it in the viewer. element_doc_find does the
 * searching and returns a kind with a path; availability and display both rest on its answer, so
 * the button and the viewer agree.
 */
#include "elemdoc.h"

#include <sys/stat.h>

#include <string>

#include "edhooks.h"
#include "elemdoctab.h"
#include "edio.h"
#include "edmem.h"
#include "edpath.h"
#include "edprogram.h"
#include "edstring.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "tooltab.h"

namespace {

// Fails the build when rows are added or removed without updating this number.
static_assert(sizeof kElementDocs / sizeof kElementDocs[0] == 842, "the documentation table has 842 rows");

bool is_file(const std::string& path) {
    struct stat st {};
    return ::stat(plat::ResolvePath(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The installation's folder: the "~p3" directory of the settings file less its last part
// ("support", with its separator).
std::string install_folder() {
    char p3[1024] = "";
    plat::GetPrivateProfileString("Brevinor", "~p3", "", p3, sizeof p3, path_settings_file());
    const std::string v = p3;
    // Eight characters are "support" and its separator: "/opt/ed/support" gives "/opt/ed". A
    // shorter value, or none, gives an empty string, which ends the search in element_doc_find.
    return v.size() >= 8 ? v.substr(0, v.size() - 8) : std::string();
}

}  // namespace

const char* element_doc_lookup(const char* element) {
    if (!element) return nullptr;
    for (const ElementDocRow& r : kElementDocs)
        if (string_cmpi(r.element, element) == 0) return r.document;
    return nullptr;
}

int element_doc_count() { return int(sizeof kElementDocs / sizeof kElementDocs[0]); }

ElementDoc element_doc_find(const char* element) {
    if (!element || !*element) return {};
    if (const char* doc = element_doc_lookup(element)) return {DOC_TABLE, doc};
    const std::string own = std::string(element) + ".pdf";
    char* here = nullptr;
    path_canon(own.c_str(), nullptr, &here, 0);
    // Falls back to the bare file name when no canonical path comes back.
    const std::string in_cwd = here ? here : own;
    nu_free(here);
    if (is_file(in_cwd)) return {DOC_FILE, in_cwd};
    // This test precedes the model folders, so a tool element without a table row or a local PDF
    // is never looked up there.
    if (io_is_tool_label(element)) return {DOC_TOOL_ELEMENT, {}};
    const std::string root = install_folder();
    if (root.empty()) return {};
    for (const char* folder : {"bin/PellucaneUDM/", "bin/MarrowelUDM/compiled/", "bin/MarrowelUDM/MATLAB/"}) {
        const std::string p = root + PATH_SEP + folder + own;
        if (is_file(p)) return {DOC_FILE, p};
    }
    return {};
}

// A null or empty name counts as available although the search finds nothing for it. Tool elements
// count too; show_element_doc answers those with a message.
bool element_doc_available(const char* element) {
    return !element || !*element || element_doc_find(element).kind != DOC_NONE;
}

void show_element_doc(const char* element) {
    const ElementDoc d = element_doc_find(element);
    if (d.kind == DOC_TABLE || d.kind == DOC_FILE) {
        io_show_element_doc(frame_context(), d.path.c_str());
        return;
    }
    if (d.kind == DOC_TOOL_ELEMENT)
        ed_message_box("The information is not available for the selected symbol",
                       plat::MB_OK | plat::MB_ICONEXCLAMATION);
}
