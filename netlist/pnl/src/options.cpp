// Option parsing: one table-driven parser for the netlister's own options and the
// library's, after the program's entry of the option file cad.rc.
#include <cstdlib>

#include "internal.h"

// Parses options against a table of formats, flags and destinations. ParseComLine fills the table
// with the caller's rows and then the library's, and runs get_args first over the cad.rc entry and
// then over the command line, so the command line has the last word. Values that need further work
// are parked in statics and applied after both passes. Null means success throughout; otherwise
// the result is an error text. Table and text are shared, so a later call overwrites them.
#define XXMODULE "netlist/pnl/src/options"

namespace {
const int kMaxCaller = 99;
// The spare rows are for the library's own options, which are added without a limit check; enlarge
// this when adding many.
OptionEntry table[kMaxCaller + 32];
char errorText[1200];
char* qualValue = nullptr;
char* l1Value = nullptr;
char* l0Value = nullptr;
int dummyFlag;


// Option routines take the value and return null for success or a text that get_args passes on as
// the error.
const char* parOption(const char* value) {
    xxinit();
    xxaddprop(xxdesign, value, 0);
    return nullptr;
}

const char* pOption(const char* value) {
    int st = PSetPath(value);
    if (st == -2) return "-p path too long";
    if (st == -1) return "Bad ~ user name in -p path";
    return nullptr;
}

const char* kOption(const char* value) {
    int st = KSetPath(value);
    if (st == -2) return "-k path too long";
    if (st == -1) return "Bad ~ user name in -k path";
    return nullptr;
}

// The option's name: its sign and the letters and digits after it.
size_t nameLength(const char* format) {
    // Counting starts at 1 for the sign, so "-par %(s)" gives 4. The cap of 101 matches the
    // 102-byte optname in get_args.
    size_t n = 1;
    while (format[n] && xxisalnumc(format[n]) && n < 101) ++n;
    return n;
}

// Returns a format, not finished text: its "%s" is filled with the scan type, so 'd' leads to
// "decimal (%d)".
const char* typeWord(char last) {
    switch (last) {
    case 'c': return "character (%s)";
    case 'd': return "decimal (%s)";
    case 'f': return "floating (%s)";
    case 'o': return "octal (%s)";
    case 'x': return "hexadecimal (%s)";
    default: return "unrecognized type (%s)";
    }
}
}  // namespace

// Skips the first word as the program name, then reads options up to the first word without a
// sign. On success *argc and *argv are moved to the words left over, so (*argv)[0] is then an
// operand. On error they stay at the word that failed.
const char* get_args(OptionEntry* tbl, int rows, int* argc, char*** argv) {
    XXENTER("get_args");
    if (!argc || !argv || !*argv) return nullptr;
    int n = *argc;
    char** v = *argv;
    if (n > 0) {
        --n;
        ++v;
    }  // the program name
    while (n > 0) {
        const char* word = v[0];
        if (!word || (word[0] != '-' && word[0] != '+')) break;
        char sign = word[0];
        if (!word[1]) {
            snprintf(errorText, sizeof errorText, "Unrecognized option: %c", sign);
            *argc = n;
            *argv = v;
            return errorText;
        }
        const char* rest = word + 1;
        bool consumedNext = false;
        // Flags may share a word: with "-a" and "-b" as flags, "-ab" sets both. An option with a
        // value uses up the rest of the word, so "-pdir" and "-p dir" mean the same.
        while (*rest) {
            OptionEntry* row = nullptr;
            size_t nl = 0;
            // The first row whose name begins the remaining text wins, so a longer name must stand
            // before its own prefix.
            for (int r = 0; r < rows; ++r) {
                const char* f = tbl[r].format;
                if (f[0] != sign) continue;
                size_t len = nameLength(f) - 1;
                if (len && strncmp(rest, f + 1, len) == 0) {
                    row = &tbl[r];
                    nl = len;
                    break;
                }
            }
            if (!row) {
                snprintf(errorText, sizeof errorText, "Unrecognized option: %c%s", sign, rest);
                *argc = n;
                *argv = v;
                return errorText;
            }
            if (xxPathDebug) xxlogf("get_args: option = %s\n", row->format);
            if (row->flag) {
                // "!" in the format clears the flag, "^" flips it, and otherwise it is set. This
                // also happens for an option that takes a value.
                if (strchr(row->format, '!'))
                    *row->flag = 0;
                else if (strchr(row->format, '^'))
                    *row->flag = !*row->flag;
                else
                    *row->flag = 1;
            }
            rest += nl;
            const char* pct = strchr(row->format, '%');
            if (!pct) continue;  // a flag: scanning goes on in the same word
            char optname[102];
            snprintf(optname, sizeof optname, "%.*s", int(nameLength(row->format)), row->format);
            const char* value = rest;
            if (!*value) {
                // n still counts the current word, so less than 2 means nothing follows it.
                if (n < 2) {
                    snprintf(errorText, sizeof errorText, "Missing argument to %s", optname);
                    *argc = n;
                    *argv = v;
                    return errorText;
                }
                value = v[1];
                consumedNext = true;
            }
            // Parentheses mean that dest is a routine to call. They are dropped to get the scan
            // type, so "%(s)" becomes "%s".
            bool routine = strchr(pct, '(') != nullptr;
            char scantype[64];
            size_t k = 0;
            for (const char* p = pct; *p && k < sizeof scantype - 1; ++p)
                if (*p != '(' && *p != ')') scantype[k++] = *p;
            scantype[k] = 0;
            if (xxPathDebug) {
                xxlogf("get_args: optstr = %s, strchr = %s, scantype = %s\n", row->format, pct, scantype);
                xxlogf("get_args: scantype = %s\n", scantype);
            }
            if (routine) {
                auto fn = reinterpret_cast<const char* (*)(const char*)>(row->dest);
                const char* err = fn ? fn(value) : nullptr;
                if (err) {
                    snprintf(errorText, sizeof errorText, "%s", err);
                    *argc = n;
                    *argv = v;
                    return errorText;
                }
            } else if (strcmp(scantype, "%s") == 0) {
                // Stores the pointer, not a copy, so the words must outlive the use of the value.
                if (row->dest) *static_cast<const char**>(row->dest) = value;
            } else if (row->dest) {
                // The row's own format drives sscanf, so dest must point to the matching type.
                // Trailing characters are accepted: "12abc" under "%d" gives 12.
                if (sscanf(value, scantype, row->dest) != 1) {
                    char kind[96];
                    snprintf(kind, sizeof kind, typeWord(k ? scantype[k - 1] : 0), scantype);
                    snprintf(errorText, sizeof errorText, "Bad conversion of %s argument following %s option", kind,
                             optname);
                    *argc = n;
                    *argv = v;
                    return errorText;
                }
            }
            break;  // the rest of the word is used up
        }
        --n;
        ++v;
        if (consumedNext) {
            --n;
            ++v;
        }
    }
    *argc = n;
    *argv = v;
    return nullptr;
}

// After argv come groups of format, int* flag and, if the format contains "%", a destination; a
// null format ends them. A destination given without "%", or left out with it, would shift the
// arguments that follow.
const char* ParseComLine(const char* prog, int* argc, char*** argv, ...) {
    XXENTER("ParseComLine");
    int rows = 0;
    va_list ap;
    va_start(ap, argv);
    for (;;) {
        const char* format = va_arg(ap, const char*);
        if (!format) break;
        if ((format[0] != '-' && format[0] != '+') || !xxisalnumc(format[1])) {
            va_end(ap);
            return "ParseComLine() invocation error";
        }
        if (rows >= kMaxCaller) {
            va_end(ap);
            return "Too many options to ParseComLine()";
        }
        OptionEntry& e = table[rows++];
        e.format = format;
        e.flag = va_arg(ap, int*);
        e.dest = strchr(format, '%') ? va_arg(ap, void*) : nullptr;
    }
    va_end(ap);
    auto add = [&](const char* f, int* flag, void* dest) { table[rows++] = OptionEntry{f, flag, dest}; };
    add("-pathDEBUG", &xxPathDebug, nullptr);
    // This row and "-pathDEBUG" must precede "-p", or get_args would read "-par" as "-p" with the
    // value "ar".
    add("-par %(s)", nullptr, reinterpret_cast<void*>(&parOption));
    add("-p %(s)", nullptr, reinterpret_cast<void*>(&pOption));
    add("-k %(s)", nullptr, reinterpret_cast<void*>(&kOption));
    add("-Q %s", nullptr, &qualValue);
    add("-1 %s", nullptr, &l1Value);
    add("-0 %s", nullptr, &l0Value);
    add("-xxbreak", &dummyFlag, nullptr);
    add("-xxdebug", &xxDebug, nullptr);
    add("-xxdsndebug", &xxDsnDebug, nullptr);
    add("-xxmemdebug", &xxMemDebug, nullptr);
    add("-xxverbose", &xxVerbose, nullptr);
    add("-xxnofatal", &xxNoFatal, nullptr);
    add("-xxtrace", &xxTrace, nullptr);
    add("-xxbegin", &xxBegin, nullptr);
    add("-xxnobrackets", &xxNoBrackets, nullptr);
    add("-v", &xxReadVerbose, nullptr);
    // Clears what an earlier call left behind, so old values are not applied again.
    qualValue = l1Value = l0Value = nullptr;

    // A prefix already set is kept; otherwise it comes from prog or, failing that, the first
    // argument word.
    if (!xxprefix) {
        const char* src = prog;
        if (!src && argc && argv && *argv && *argc > 0) src = (*argv)[0];
        if (src) xxprefix = stralloc(PathTail(src));
    }
    // Without prog there is no entry to look up, so cad.rc is skipped.
    const char* tail = prog ? PathTail(prog) : "";
    if (*tail) {
        int rc = 0;
        char** rv = nullptr;
        char* found = nullptr;
        if (CReadRc("cad.rc", tail, &rc, &rv, &found)) {
            const char* shown = strncmp(found, ".\\", 2) == 0 ? found + 2 : found;
            xxlogf("%s: Using options from %s\n", prog, shown);
            xxkeeprc(rc, rv);  // values of "%s" options point into these words
            int n = rc;
            char** v = rv;
            if (const char* err = get_args(table, rows, &n, &v)) return err;
            // Words that are not options are left to the caller on the command line, but count as
            // an error in cad.rc.
            if (n > 0) return "Unrecognized arguments in cad.rc file";
        }
    }
    const char* err = get_args(table, rows, argc, argv);
    if (!err) {
        if (qualValue) xxaddqual(qualValue);
        // The defaults must be in place before the lists are cleared. Were they added later, by
        // xxaddl1 or xxaddl0, they would mix with the user's names; this way "-1 VCC3" leaves VCC3
        // as the sole power name.
        xxinitlogic();
        if (l1Value) {
            xxclearlist(&xxpower);
            xxaddl1(l1Value);
        }
        if (l0Value) {
            xxclearlist(&xxground);
            xxaddl0(l0Value);
        }
    }
    return err;
}
