#include "netread.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engnames.h"
#include "eltcat.h"
#include "eqn.h"
#include "eqvars.h"
#include "flatmap.h"
#include "sysmsg.h"

int nl_source_section = 0;
int nl_sweep_section = 0;

namespace {

const char kSectionKeys[] = "ENDSYSLADBLKDATSOUFREOUTSWE";
enum { SEC_END, SEC_SYS, SEC_LAD, SEC_BLK, SEC_DAT, SEC_SOU, SEC_FRE, SEC_OUT, SEC_SWE };

NlSectionReaders g_readers{};
char* g_text = nullptr;  // the engine's copy of the netlist
char* g_next = nullptr;  // start of the next logical line

struct DeferredBlock {
    int line;
    int kind;
    char name[9];
    char* position;
};

// Whether the block just read was registered under its name as the system list's newest entry.
bool taken(int registered, const char* name) {
    if (eng_names_count(NAMES_SYSTEMS) != registered + 1) return false;
    char key[9];
    elt_make_key(name, key);
    return std::memcmp(eng_names_key(NAMES_SYSTEMS, registered), key, 8) == 0;
}

char* advance(char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\r') ++p;
    return p;
}

bool is_end_field(const char* line) {
    char f[4];
    nl_get_field(f, line, " \t", 3);
    return std::strcmp(f, "END") == 0;
}

// Reads logical lines up to one whose first field is END (that one stays current) or the end.
void skip_section() {
    for (;;) {
        char* line = nl_next_line();
        if (!*line || is_end_field(line)) return;
    }
}

void read_blocks(std::vector<DeferredBlock>& blocks) {
    const int last = static_cast<int>(blocks.size()) - 1;
    // How many earlier blocks carry each name: a redefinition is reported once for each. The
    // system list keeps one block of a name, so while it holds only this netlist's systems it
    // answers for the block it took, and only the blocks it did not take are counted here: a
    // netlist of unique names costs no second index.
    const bool list_answers = eng_names_count(NAMES_SYSTEMS) == 0;
    FlatMap counted;
    eng_names_reserve(NAMES_SYSTEMS, last + 1);
    eq_reserve_owners(last + 1);
    for (int i = 0; i <= last; ++i) {
        DeferredBlock& b = blocks[i];
        char* first = nl_start_text(b.position, b.line);
        const int registered = eng_names_count(NAMES_SYSTEMS);
        if (g_readers.system_block) g_readers.system_block(first, b.kind - SEC_SYS, b.name, i == last);
        // A block without a name (no definition line) has already been reported by its reader.
        if (!b.name[0]) continue;
        uint64_t key = 0;
        std::memcpy(&key, b.name, strnlen(b.name, 8));
        uint64_t earlier = 0;
        if (list_answers && taken(registered, b.name)) {
            if (const uint64_t* n = counted.find(key)) earlier = *n;
        } else {
            uint64_t* n = nullptr;
            counted.insert(key, 0, &n);
            earlier = (*n)++;
            if (list_answers && eng_names_find(NAMES_SYSTEMS, b.name)) ++earlier;
        }
        for (uint64_t j = 0; j < earlier; ++j)
            SysReportParseMessage(EM_SUBSYSTEM_REDEFINED, SYSMSG_KIND_ERROR, b.name, nullptr, nullptr);
    }
}

void read_sections(int first_line) {
    std::vector<DeferredBlock> blocks;
    blocks.reserve(20);
    int ordinal = 0;
    char* line = nl_start_text(g_text, first_line);
    while (*line) {
        char field[9];
        int n = nl_get_field(field, line, " \t:", 8);
        if (line[n] == ':') {
            eq_define_variable(field, line + n + 1, ordinal++);
            line = nl_next_line();
            continue;
        }
        char key[4] = {field[0], field[1], field[2], 0};
        switch (nl_key_index(kSectionKeys, key, 3)) {
        case SEC_END: break;
        case SEC_SYS:
        case SEC_LAD:
        case SEC_BLK: {
            DeferredBlock b{eng_parse_line, nl_key_index(kSectionKeys, key, 3), {0}, g_next};
            blocks.push_back(b);
            nl_skip_to_end(g_next);
            break;
        }
        case SEC_DAT:
            if (g_readers.data_block)
                g_readers.data_block(line);
            else
                skip_section();
            break;
        case SEC_SOU:
            if (g_readers.source_block)
                g_readers.source_block(line);
            else
                skip_section();
            nl_source_section = 1;
            break;
        case SEC_FRE:
            // The statement begins with the field itself ("FREQ 1GHZ ..."); when it went on over
            // further lines, the word it stopped at starts the next section line.
            if (g_readers.frequency_line) {
                char* rest = g_readers.frequency_line(line + std::strspn(line, " \t:"));
                if (rest && *rest) {
                    line = rest;
                    continue;
                }
            }
            break;
        case SEC_OUT: nl_skip_to_end(g_next); break;
        case SEC_SWE:
            if (g_readers.sweep_block)
                g_readers.sweep_block(line);
            else
                skip_section();
            nl_sweep_section = 1;
            break;
        default:
            SysReportParseMessage(EM_UNKNOWN_BLOCK, SYSMSG_KIND_ERROR, key, nullptr, nullptr);
            skip_section();
            break;
        }
        line = nl_next_line();
    }

    if (nl_source_section && nl_sweep_section) {
        SysReportParseMessage(EM_SOURCE_SWEEP_KIND, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        return;
    }
    if (!nl_source_section) nl_sweep_section = 1;
    if (!blocks.empty()) read_blocks(blocks);
}

}  // namespace

void nl_set_section_readers(const NlSectionReaders* readers) { g_readers = readers ? *readers : NlSectionReaders{}; }

void nl_release_text() {
    std::free(g_text);
    g_text = nullptr;
    g_next = nullptr;
}

int nl_read_netlist(const char* text, int first_line) {
    eng_parse_errors = 0;
    nl_source_section = 0;
    nl_sweep_section = 0;
    nl_release_text();
    if (!text || !*text) {
        eng_parse_line = 0;
        SysReportParseMessage(EM_FILE_EMPTY, SYSMSG_KIND_ERROR, "", nullptr, nullptr);
        return 1;
    }
    // The host's text is only read: the reader cuts lines in a copy of its own.
    size_t n = std::strlen(text) + 1;
    g_text = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(n)));
    if (!g_text) return eng_parse_errors ? eng_parse_errors : 1;
    std::memcpy(g_text, text, n);
    try {
        read_sections(first_line);
    } catch (const std::bad_alloc&) {
        SysReportMessage(EM_OUT_OF_MEMORY, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr);
        ++eng_parse_errors;
    }
    return eng_parse_errors;
}

char* nl_start_text(char* position, int line) {
    eng_parse_line = line;
    g_next = advance(position);
    return nl_next_line();
}

char* nl_next_line() {
    char* cur = g_next;
    if (!cur) {
        static char empty[1] = {0};
        return empty;
    }
    // Comment and empty lines.
    while (*cur == '!' || *cur == '*' || *cur == ';' || *cur == '\n') {
        char* lf = std::strchr(cur, '\n');
        ++eng_parse_line;
        if (!lf) {
            cur += std::strlen(cur);
            break;
        }
        cur = advance(lf + 1);
    }
    if (!*cur) {
        g_next = cur;
        return cur;
    }
    // A last line without a line feed counts as a line all the same.
    ++eng_parse_line;
    char* lf = std::strchr(cur, '\n');
    char* end = lf ? lf : cur + std::strlen(cur);
    g_next = lf ? advance(lf + 1) : end;
    while (lf && *g_next == '+') {
        *g_next = ' ';
        *lf = ' ';
        if (lf > cur && lf[-1] == '\r') lf[-1] = ' ';
        ++eng_parse_line;
        lf = std::strchr(cur, '\n');
        end = lf ? lf : cur + std::strlen(cur);
        g_next = lf ? advance(lf + 1) : end;
    }
    *end = 0;
    if (end > cur && end[-1] == '\r') end[-1] = 0;
    return cur;
}

void nl_skip_to_end(char* position) {
    char* p = position;
    while (*p) {
        if ((p[0] == 'E' || p[0] == 'e') && (p[1] == 'N' || p[1] == 'n') && (p[2] == 'D' || p[2] == 'd')) break;
        char* lf = std::strchr(p, '\n');
        ++eng_parse_line;
        if (!lf) {
            p += std::strlen(p);
            break;
        }
        p = advance(lf + 1);
    }
    nl_start_text(p, eng_parse_line);
}

char* nl_next_position() { return g_next; }
int nl_line() { return eng_parse_line; }
int nl_error_count() { return eng_parse_errors; }

namespace {
// The separator set of a field as a bit map: the field loops test one bit per character instead
// of searching the set. The usual separators are below 64, so one word serves.
struct ByteSet {
    uint64_t low = 0;
    uint64_t high[3] = {0, 0, 0};
    bool any_high = false;
    explicit ByteSet(const char* chars) {
        for (const unsigned char* c = reinterpret_cast<const unsigned char*>(chars); *c; ++c) {
            if (*c < 64) {
                low |= uint64_t{1} << *c;
            } else {
                high[(*c >> 6) - 1] |= uint64_t{1} << (*c & 63);
                any_high = true;
            }
        }
    }
    // The terminating zero counts as a separator (it is never in the set, and ends every run).
    bool ends(char c) const {
        const auto u = static_cast<unsigned char>(c);
        if (u < 64) return u == 0 || ((low >> u) & 1);
        return any_high && ((high[(u >> 6) - 1] >> (u & 63)) & 1);
    }
};
}  // namespace

int nl_get_field(char* dest, const char* src, const char* separators, int width) {
    if (width < 0) width = 0;
    const ByteSet sep(separators);
    int skipped = 0;
    while (src[skipped] && sep.ends(src[skipped])) ++skipped;
    const char* s = src + skipped;
    int run = 0;
    for (; !sep.ends(s[run]); ++run) {
        if (run < width) {
            const char c = s[run];
            dest[run] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        }
    }
    for (int i = run; i < width; ++i) dest[i] = ' ';
    dest[width] = 0;
    return run ? skipped + run : 0;
}

int nl_key_index(const char* keys, const char* field, int width) {
    if (width <= 0) return -1;
    const size_t n = std::strlen(keys);
    for (size_t p = 0; p + width <= n; ++p)
        if (std::memcmp(keys + p, field, width) == 0) return static_cast<int>(p / width);
    return -1;
}

int nl_get_int(const char* src, long* out) {
    int blanks = 0;
    while (src[blanks] == ' ' || src[blanks] == '\t') ++blanks;
    const char* d = src + blanks;
    int digits = 0;
    // As strtol reads the digits: a value beyond the range of long stands at its largest value.
    unsigned long v = 0;
    bool over = false;
    for (; d[digits] >= '0' && d[digits] <= '9'; ++digits) {
        const unsigned long digit = static_cast<unsigned long>(d[digits] - '0');
        if (v > (static_cast<unsigned long>(LONG_MAX) - digit) / 10)
            over = true;
        else
            v = v * 10 + digit;
    }
    if (digits == 0) return 0;
    *out = over ? LONG_MAX : static_cast<long>(v);
    return blanks + digits;
}
