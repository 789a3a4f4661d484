// Colour files and the custom colours of the chooser.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "edcolour.h"
#include "edmem.h"
#include "edpath.h"
#include "edsettings.h"
#include "edstring.h"
#include "edutil.h"
#include "plat/casename.h"
#include "plat/paths.h"
#include "plat/profile.h"
#include "plat/savefile.h"

using namespace plat;

// Moves colours between memory and text. Reading looks for a colour file along the k path list and
// fills the table line by line; writing builds the whole text first and saves it under the name
// that color_file_target works out. The chooser's sixteen custom colours go to the settings file
// instead, one key each. The list of names here decides which table entries a user can pick:
// indices 5, 6 and 10 to 14 have none.
const NamedColour kNamedColours[15] = {
    {"Background", 0}, {"Grid", 1},     {"Marker", 2}, {"Select", 3},    {"Hilite", 4},
    {"Port", 7},       {"Property", 8}, {"Note", 9},   {"Border", 15},   {"String", 16},
    {"Connector", 17}, {"Symbol", 18},  {"Wire", 19},  {"Junction", 20}, {"Bundle", 21},
};

namespace {

const char* const kColourExt[] = {".col", nullptr};

// The directory `controldir` names, as a text that "~" names still stand in.
std::string ControlDirectory() {
    // An unset value counts as "HOME", and so does any text other than the two tested below,
    // whatever its case.
    const std::string dir = io_editor_settings().value("controldir").value_or("HOME");
    if (string_cmpi(dir.c_str(), "CURRENT") == 0) return ".";
    if (string_cmpi(dir.c_str(), "LIB") == 0) return "~p3/kvd/lib";
    return "~";
}

// The name a colour file is written under: its own extension gives way to ".col".
std::string WriteName(const char* name) {
    // The extension is stripped in place, hence a writable copy with its closing zero. "theme.txt"
    // ends up as "theme.col".
    std::vector<char> copy(name, name + std::strlen(name) + 1);
    path_strip_ext(copy.data(), nullptr);
    char* canon = nullptr;
    path_canon(copy.data(), nullptr, &canon, 0);
    std::string full = std::string(canon ? canon : copy.data()) + kColourExt[0];
    nu_free(canon);
    return full;
}

}  // namespace

// The text lives in a static string that the next call rewrites, so a caller that wants to keep it
// must copy it.
const char* color_file_default_name() {
    static std::string name;
    name = io_editor_settings().program() + kColourExt[0];
    return name.c_str();
}

// When full is given, the caller receives the path found and has to free it; otherwise it is freed
// here.
int color_file_read(const char* name, char** full, ColourRecord* table) {
    if (full) *full = nullptr;
    char** dirs = path_list_copy(&path_k_list);
    char* found = nullptr;
    std::FILE* f = path_open(name ? name : "", kColourExt, "r", dirs, &found);
    free_array(dirs);
    if (full)
        *full = found;
    else
        nu_free(found);
    if (!f) return COLOUR_FILE_MISSING;
    int result = COLOUR_FILE_READ;
    for (int i = 0; i < IO_COLOUR_COUNT; ++i) {
        int r = 0, g = 0, b = 0;
        // Each number may follow white space and must be followed by a comma.
        if (std::fscanf(f, " %d, %d, %d,\n", &r, &g, &b) != 3) {
            // A file that ends early still counts as read, and the remaining entries keep their
            // old values. Text that does not fit gives COLOUR_FILE_BAD, but the lines before it
            // have already changed the table.
            if (!std::feof(f)) result = COLOUR_FILE_BAD;
            break;
        }
        table[i] = ColourRecord{r, g, b};
    }
    std::fclose(f);
    return result;
}

// Without a name the target is the default file in the directory that "controldir" selects.
std::string color_file_target(const char* name) {
    std::string target;
    if (name && *name) {
        target = WriteName(name);
    } else {
        char* canon = nullptr;
        path_canon(ControlDirectory().c_str(), color_file_default_name(), &canon, 0);
        target = canon ? canon : color_file_default_name();
        nu_free(canon);
    }
    return WritePath(target);
}

int color_file_write(const char* name, const ColourRecord* table) {
    const std::string target = color_file_target(name);
    std::string text;
    char line[64];
    for (int i = 0; i < IO_COLOUR_COUNT; ++i) {
        // The reader skips the tabs as white space but insists on all three commas.
        std::snprintf(line, sizeof line, "\t%d,\t%d,\t%d,\n", table[i].red, table[i].green, table[i].blue);
        text += line;
    }
    return SaveFileContents(target, text) ? 1 : 0;
}

void read_custom_colours(COLORREF custom[16]) {
    const char* file = path_settings_file();
    char key[24];
    for (int i = 0; i < 16; ++i) {
        std::snprintf(key, sizeof key, "CustomColor%d", i + 1);
        // Written in hexadecimal: read as the number it spells, whatever its base.
        const std::string v = ProfileString("CustomColorSet", key, "", file);
        // A missing key yields an empty text and so 0, which is black.
        custom[i] = COLORREF(std::strtoul(v.c_str(), nullptr, 0));
    }
}

int write_custom_colours(const COLORREF custom[16]) {
    const char* file = path_settings_file();
    char key[24], value[24];
    int ok = 1;
    for (int i = 0; i < 16; ++i) {
        std::snprintf(key, sizeof key, "CustomColor%d", i + 1);
        std::snprintf(value, sizeof value, "0x%lx", static_cast<unsigned long>(custom[i]));
        // A key that fails does not stop the others; it only turns the result to 0.
        if (!WritePrivateProfileString("CustomColorSet", key, value, file)) ok = 0;
    }
    return ok;
}
