// Backups: before a file is replaced, the old one moves into ~\bak.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "internal.h"
#include "plat/paths.h"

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
    FILE* in = xxfopen(src, "rb");
    FILE* out = in ? xxfopen(dst, "wb") : nullptr;
    if (!in || !out) {
        if (in) fclose(in);
        if (out) fclose(out);
        return 0;
    }
    char block[1999];
    size_t total = 0, n;
    bool ok = true;
    while ((n = fread(block, 1, sizeof block, in)) > 0) {
        if (fwrite(block, 1, n, out) != n) {
            ok = false;
            break;
        }
        total += n;
    }
    if (ferror(in)) ok = false;
    fclose(in);
    if (fclose(out) != 0) ok = false;
    // The original goes only when a complete copy exists: a full disk keeps it in place.
    struct stat ss {
    }, ds{};
    std::string s = plat::FindPathNoCase(src), d = plat::FindPathNoCase(dst);
    if (!ok || ::stat(s.c_str(), &ss) != 0 || ::stat(d.c_str(), &ds) != 0 || size_t(ss.st_size) != total ||
        size_t(ds.st_size) != total)
        return 0;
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
