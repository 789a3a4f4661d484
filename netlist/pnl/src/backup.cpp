// Backups: before a file is replaced, the old one moves into ~\bak.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "internal.h"
#include "plat/paths.h"
#include "plat/savefile.h"

#define XXMODULE "netlist/pnl/src/backup"

int xxmkdir(const char* dir) {
    XXENTER("xxmkdir");
    if (!dir || !*dir) return 0;
    if (plat::DirectoryExists(dir)) return 1;
    std::string path = plat::ResolvePath(dir);
    if (::mkdir(path.c_str(), 0777) == 0) return 1;
    xxmessage("e", "cannot create backup directory: \"%s\".", dir);
    return 0;
}

int xxmv(const char* src, const char* dst) {
    XXENTER("xxmv");
    const std::string s = plat::FindPathNoCase(src);
    if (s.empty()) return 0;
    // The original goes only once a complete copy is in place: a full disk keeps it.
    if (plat::SaveFileCopy(s, plat::ResolvePath(dst)) != 0) return 0;
    if (::access(s.c_str(), W_OK) != 0) return 0;  // read-only: left in place
    return ::unlink(s.c_str()) == 0 ? 1 : 0;
}

int xxbackup(const char* path) {
    XXENTER("xxbackup");
    char* dir = exptilde("~\\bak");
    if (!dir) return 0;
    if (!xxmkdir(dir)) {
        free(dir);
        return 0;
    }
    char* dest = DirCat(dir, PathTail(path));
    free(dir);
    int ok = dest && xxmv(path, dest);
    free(dest);
    if (!ok) {
        xxmessage("er", "unable to back up file %s", path);
        return 0;
    }
    return 1;
}
