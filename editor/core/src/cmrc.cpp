/*
 * Keeps settings by rebuilding a text file from its old lines. Both commands check their argument
 * and then call rewrite, which reads the remembered file, lets build_rc or build_cad turn the old
 * lines into new contents, and writes those to the control folder and, if it is a different file,
 * back over the remembered one. On success the path written is handed on as the file to remember,
 * so the next call starts from it. A failed write of the target is reported in a box and leaves
 * the remembered path alone.
 */
#include "cmrc.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cmload.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edprogram.h"
#include "edstring.h"
#include "plat/casename.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "variables.h"
#include "wrsch.h"

// The bound has to agree with the declaration in the header. Too few names would leave null
// pointers at the end, and build_cad makes a std::string from each one.
const char* const RC_PATH_PROGRAMS[10] = {"edif2sch", "yq2sch",   "partlist", "pikmenu", "sch2edif",
                                          "sch2yq",   "schfiles", "xrefsch",  "zozuv",   "durodid"};

namespace {

void box(const std::string& text) { ed_message_box(text.c_str(), plat::MB_OK | plat::MB_ICONEXCLAMATION); }

std::string resolved(const std::string& path) { return plat::ResolvePath(path); }

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    // Device and inode numbers also match when two different paths lead to one file through a
    // link. If either file can't be examined, the resolved names have to decide.
    if (::stat(resolved(a).c_str(), &sa) == 0 && ::stat(resolved(b).c_str(), &sb) == 0)
        return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    return resolved(a) == resolved(b);
}

// The lines of the file read last, blank ones included; false when it could not be opened
// (the user is told, and the write goes on without it).
bool read_remembered(const char* path, std::vector<std::string>* lines) {
    if (!path) return false;
    std::FILE* f = std::fopen(resolved(path).c_str(), "r");
    if (!f) {
        const std::string text = std::string("Couldn't open `") + path + "' : " + std::strerror(errno);
        ed_captioned_box("Schematic", text.c_str(), plat::MB_OK | plat::MB_ICONEXCLAMATION);
        return false;
    }
    while (char* line = read_text_line(f, 0, nullptr, nullptr)) lines->push_back(line);
    std::fclose(f);
    return true;
}

using Builder = std::string (*)(const std::vector<std::string>& old, const std::string& argument);

// Writes what build makes of the remembered file into the control folder's file, and the same
// onto the remembered file when that is another one, so that the start-up that read it reads
// the change. The target when the new contents were written, else empty.
std::string rewrite(const char* file, const char* remembered, Builder build, const std::string& argument) {
    // The caller owns the path, so it is copied into a string and freed at once; the early returns
    // below then have nothing to release.
    char* target_text = control_file_path(file);
    if (!target_text) return {};
    const std::string target = target_text;
    nu_free(target_text);
    struct stat st {};
    // A target that doesn't exist yet passes. The mode bits are tested besides access() because
    // access() grants a superuser writing even on a file with no write bit set.
    if (::stat(resolved(target).c_str(), &st) == 0 &&
        (::access(resolved(target).c_str(), W_OK) != 0 || !(st.st_mode & 0222))) {
        box(target + " : Doesn't have write permission, so change not saved.");
        return {};
    }
    // A file whose name differs only in case is replaced only when the user agrees.
    plat::CaseTarget named(target);
    if (!named.Claim(nullptr, "Schematic")) {
        box(named.Twin() + " : not replaced, so change not saved.");
        return {};
    }
    std::vector<std::string> old;
    // The old lines must be in memory before the write, since the remembered file and the target
    // can be the same file.
    const bool have_old = read_remembered(remembered, &old);
    if (write_text_file(target.c_str(), build(old, argument)) != 0) {
        box(target + " : " + std::strerror(errno) + ", so change not saved.");
        return {};
    }
    // The second copy is made only if the remembered file could be read and isn't the target
    // itself. If it fails, the user is told, but the target still counts as written and is
    // returned.
    if (have_old && !same_file(remembered, target) && copy_file(target.c_str(), remembered, 0) != 0)
        box(std::string(remembered) + " : " + std::strerror(errno) + ", so change not saved.");
    return target;
}

// "name value": the name and the rest of the line; false without a name.
bool split_setting(const char* args, std::string* name, std::string* value) {
    const char* p = args ? args : "";
    while (*p == ' ' || *p == '\t') ++p;
    const char* s = p;
    while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') ++p;
    // Only a missing name is an error. "grid" alone gives an empty value, and "grid  5 mm" gives
    // the name "grid" and the value "5 mm".
    if (p == s) return false;
    *name = std::string(s, std::size_t(p - s));
    while (*p == ' ' || *p == '\t') ++p;
    const char* e = p;
    while (*e && *e != '\r' && *e != '\n') ++e;
    *value = std::string(p, std::size_t(e - p));
    return true;
}

// Whether a line of the start-up file is ":set" of the variable.
bool sets_variable(const std::string& line, const std::string& name) {
    // The line must start with ":set" and one blank exactly; an indented line or one with a tab
    // there isn't recognised and stays in the file. More blanks before the name are accepted.
    if (line.compare(0, 5, ":set ") != 0) return false;
    std::size_t b = line.find_first_not_of(" \t", 5);
    if (b == std::string::npos) return false;
    std::size_t e = line.find_first_of(" \t", b);
    return line.substr(b, e == std::string::npos ? std::string::npos : e - b) == name;
}

std::string build_rc(const std::vector<std::string>& old, const std::string& setting) {
    std::string name, value, out;
    split_setting(setting.c_str(), &name, &value);
    // Every earlier setting of the variable is dropped and the new one goes last. With ":set a 1",
    // ":set b 2" and the setting "a 3", the result is ":set b 2", ":set a 3".
    for (const std::string& l : old)
        if (!sets_variable(l, name)) out += l + "\n";
    out += ":set " + name + " " + value + "\n";
    return out;
}

std::string first_word(const std::string& line) {
    std::size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) return {};
    std::size_t e = line.find_first_of(" \t", b);
    std::string w = line.substr(b, e == std::string::npos ? std::string::npos : e - b);
    // A continuation mark directly after the name isn't part of it.
    if (!w.empty() && w.back() == '@') w.pop_back();
    return w;
}

bool is_path_program(const std::string& program) {
    for (const char* p : RC_PATH_PROGRAMS)
        if (program == p) return true;
    return false;
}

// Whether the running editor's rewrite replaces the entry of the program.
bool replaced_entry(const std::string& program) {
    if (std::strcmp(ED_PROGRAM, "durodid") == 0 || std::strcmp(ED_PROGRAM, "zozuv") == 0)
        return is_path_program(program);
    return program == ED_PROGRAM;
}

struct RcEntry {
    std::vector<std::string> lines;
    std::string joined;  // as the option reader sees it
};

// Groups the lines into entries: a line ending in "@" goes on in the next one. "yq2sch -p a+@"
// followed by "b" is one entry with two lines and the joined text "yq2sch -p a+b". Blank lines
// between entries are dropped, but one that follows an "@" belongs to the entry.
std::vector<RcEntry> rc_entries(const std::vector<std::string>& lines) {
    std::vector<RcEntry> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].find_first_not_of(" \t") == std::string::npos) continue;
        RcEntry e;
        for (;;) {
            e.lines.push_back(lines[i]);
            std::string part = lines[i];
            const bool more = !part.empty() && part.back() == '@';
            if (more) part.pop_back();
            e.joined += part;
            // A mark on the last line of the file has nothing to continue with, so the entry ends
            // there.
            if (!more || i + 1 >= lines.size()) break;
            ++i;
        }
        out.push_back(e);
    }
    return out;
}

// The options of a program's old entry other than its "-p" list, kept when the list is
// replaced (its command-file list among them).
std::string other_options(const std::vector<RcEntry>& entries, const char* program) {
    for (const RcEntry& e : entries) {
        if (first_word(e.joined) != program) continue;
        std::vector<std::string> words;
        std::size_t at = 0;
        while ((at = e.joined.find_first_not_of(" \t", at)) != std::string::npos) {
            const std::size_t end = e.joined.find_first_of(" \t", at);
            words.push_back(e.joined.substr(at, end == std::string::npos ? std::string::npos : end - at));
            // After the last word this is npos, and the search from npos finds nothing, which ends
            // the loop.
            at = end;
        }
        std::string rest;
        // Starts at 1 to leave out the program name. "-p" takes the word after it along, and
        // "-plist" goes as one word: "yq2sch -p a+b -x" leaves " -x". Only the first entry of the
        // program is consulted.
        for (std::size_t i = 1; i < words.size(); ++i) {
            if (words[i] == "-p") {
                ++i;
                continue;
            }
            if (words[i].compare(0, 2, "-p") == 0) continue;
            rest += " " + words[i];
        }
        return rest;
    }
    return {};
}

std::string build_cad(const std::vector<std::string>& old, const std::string& list) {
    const std::vector<RcEntry> entries = rc_entries(old);
    std::string out;
    for (const RcEntry& e : entries) {
        if (replaced_entry(first_word(e.joined))) continue;
        // Kept entries are copied from their original lines, not from the joined text, so their
        // line breaks survive.
        for (const std::string& l : e.lines) out += l + "\n";
        out += "\n";
    }
    for (const char* program : RC_PATH_PROGRAMS) {
        out += std::string(program) + " -p ";
        std::size_t at = 0;
        // The list is broken after each "+", with "@" joining the pieces again on reading: "a+b+c"
        // is written as "a+@", "b+@" and "c" on three lines.
        for (std::size_t plus; (plus = list.find('+', at)) != std::string::npos; at = plus + 1)
            out += list.substr(at, plus - at) + "+@\n";
        out += list.substr(at) + other_options(entries, program) + "\n\n";
    }
    return out;
}

}  // namespace

char* control_file_path(const char* file) {
    const char* dir = ed_vars.controldir == 0 ? "./" : ed_vars.controldir == 1 ? "~/" : "~p3/kvd/lib/";
    char* full = nullptr;
    path_canon(dir, file, &full, 0);
    return full;
}

void cm_writerc(const char* args) {
    std::string name, value;
    // Also turns away a null argument, which rewrite could not convert to a string.
    if (!split_setting(args, &name, &value)) return;
    const std::string file = std::string(ED_PROGRAM) + ".rc";
    const std::string target = rewrite(file.c_str(), startup_command_file(), build_rc, args);
    if (!target.empty()) set_startup_command_file(target.c_str());
}

void cm_writepath(const char* args) {
    const char* p = args ? args : "";
    while (*p == ' ' || *p == '\t') ++p;
    if (std::strncmp(p, "path", 4) != 0) return;
    p += 4;
    while (*p == ' ' || *p == '\t') ++p;
    std::string list = p;
    while (!list.empty() && (list.back() == '\r' || list.back() == '\n')) list.pop_back();
    if (list.empty()) return;
    const std::string target = rewrite("cad.rc", options_file(), build_cad, list);
    if (!target.empty()) set_options_file(target.c_str());
}
