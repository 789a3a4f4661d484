// An element's document, shown by the desktop's opener from the documentation folder that the
// settings file names.
#include <sys/stat.h>

#include <cstring>
#include <string>

#include "edio.h"
#include "edpath.h"
#include "plat/paths.h"
#include "plat/process.h"
#include "plat/profile.h"

using namespace plat;

// Builds the path of an element's document, checks that it names a regular file and passes it to
// xdg-open, with a message box when either the check or the start fails. A null name returns
// silently.
void io_show_element_doc(Canvas* canvas, const char* name) {
    if (!name) return;
    char folder[301] = "";
    GetPrivateProfileString("BREVINOR", "ElementDocumentationPath", "0", folder, sizeof folder, path_settings_file());
    // A name with a colon anywhere or a leading separator skips the folder; otherwise, with folder
    // D:\doc, r.pdf becomes D:\doc\r.pdf.
    const bool whole = std::strchr(name, ':') || path_is_sep(name[0]);
    const std::string path = whole ? std::string(name) : std::string(folder) + "\\" + name;
    const std::string file = ResolvePath(path);
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        const std::string text = path + " file not found!";
        io_message_box(canvas, "Brevinor Schematic Editor", 1, text.c_str(), 1, 1);
        return;
    }
    ProcessInfo p;
    if (!StartProcess({"xdg-open", file}, &p)) {
        io_message_box(canvas, "Brevinor Schematic Editor", 1, "Failed to run Acrobat Reader", 1, 1);
        return;
    }
    CloseProcess(&p);
}
