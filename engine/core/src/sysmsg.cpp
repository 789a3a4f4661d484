#include "sysmsg.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sysmsglist.h"

int eng_parse_line = 0;
int eng_parse_errors = 0;

namespace {

struct MessageRow {
    const char* text;
    int kind;  // 4 warning, 8 error
};

const MessageRow kMessageTable[SYSMSG_TABLE_SIZE] = {
#define SYSMSG(number, name, kind, text) {text, SYSMSG_KIND_##kind},
#include "sysmsg.def"
#undef SYSMSG
};

// The table's rows stand in the order of their numbers.
constexpr bool in_order() {
    const int numbers[] = {
#define SYSMSG(number, name, kind, text) number,
#include "sysmsg.def"
#undef SYSMSG
    };
    for (int i = 0; i < SYSMSG_TABLE_SIZE; ++i)
        if (numbers[i] != i) return false;
    return true;
}
static_assert(in_order(), "sysmsg.def: rows out of order");

// Reports nest when an allocation inside a report fails; one nested report of EM_OUT_OF_MEMORY is
// tried, deeper ones are dropped so that a lasting shortage cannot recurse.
int g_report_depth = 0;

int clamp_number(int number) { return (number < 0 || number >= SYSMSG_TABLE_SIZE) ? EM_UNDETERMINED : number; }

// Length of the text without its trailing blanks.
size_t trimmed_length(const char* s) {
    if (!s) return 0;
    size_t n = std::strlen(s);
    while (n > 0 && s[n - 1] == ' ') --n;
    return n;
}

struct ArgText {
    const char* p;
    size_t n;
};

// The table text with each "%s" replaced by the next argument (missing ones empty).
// Only "%s" is a placeholder, so a stray '%' in an argument or a row prints as itself.
char* fill_placeholders(const char* format, const ArgText args[3], const char* prefix, size_t prefix_len) {
    size_t len = prefix_len + std::strlen(format) + 1;
    for (int i = 0; i < 3; ++i) len += args[i].n;
    auto* out = static_cast<char*>(eng_malloc(static_cast<ptrdiff_t>(len)));
    if (!out) return nullptr;
    char* w = out;
    std::memcpy(w, prefix, prefix_len);
    w += prefix_len;
    int next = 0;
    for (const char* f = format; *f; ++f) {
        if (f[0] == '%' && f[1] == 's') {
            if (next < 3) {
                std::memcpy(w, args[next].p, args[next].n);
                w += args[next].n;
            }
            ++next;
            ++f;
        } else {
            *w++ = *f;
        }
    }
    *w = '\0';
    return out;
}

}  // namespace

const char* sys_message_text(int number) { return kMessageTable[clamp_number(number)].text; }
int sys_message_kind(int number) { return kMessageTable[clamp_number(number)].kind; }

char* sys_format_message(int number, int line, bool line_form, int kind, const char* s1, const char* s2, const char* s3,
                         int* kind_out) {
    number = clamp_number(number);
    ArgText args[3] = {
        {s1 ? s1 : "", trimmed_length(s1)}, {s2 ? s2 : "", trimmed_length(s2)}, {s3 ? s3 : "", trimmed_length(s3)}};
    // Severity 2 takes the row's own kind.
    if (kind == SYSMSG_KIND_SEVERITY) kind = kMessageTable[number].kind;

    char prefix[64];
    int prefix_len = 0;
    const char* format = nullptr;
    switch (kind) {
    case SYSMSG_KIND_PLAIN:
        // The first text as given (a closing blank is part of it), then the others trimmed.
        args[0].n = s1 ? std::strlen(s1) : 0;
        format = "%s%s%s";
        if (line_form) prefix_len = std::snprintf(prefix, sizeof prefix, "ERROR>>Line No: %d ==> ", line);
        // The host shows only information, warnings and errors.
        kind = SYSMSG_KIND_ERROR;
        break;
    case SYSMSG_KIND_WARNING:
        format = kMessageTable[number].text;
        prefix_len = line_form ? std::snprintf(prefix, sizeof prefix, "WARNING>>Line No: %d ==> ", line)
                               : std::snprintf(prefix, sizeof prefix, "WARNING: ");
        break;
    case SYSMSG_KIND_ERROR:
        format = kMessageTable[number].text;
        prefix_len = line_form ? std::snprintf(prefix, sizeof prefix, "ERROR>>Line No: %d ==> ", line)
                               : std::snprintf(prefix, sizeof prefix, "ERROR: ");
        break;
    default:
        format = "Unidentified error";
        kind = SYSMSG_KIND_ERROR;
        break;
    }
    if (kind_out) *kind_out = kind;
    return fill_placeholders(format, args, prefix, static_cast<size_t>(prefix_len));
}

namespace {
void report(int number, int line, bool line_form, int kind, const char* s1, const char* s2, const char* s3) {
    if (g_report_depth > 1) return;
    ++g_report_depth;
    int out_kind = SYSMSG_KIND_ERROR;
    char* text = sys_format_message(number, line, line_form, kind, s1, s2, s3, &out_kind);
    if (text) {
        sys_msglist_add(out_kind, text);
        std::free(text);
    }
    --g_report_depth;
}
}  // namespace

void SysReportMessage(int number, int line, int kind, const char* s1, const char* s2, const char* s3) {
    report(number, line, line != 0, kind, s1, s2, s3);
}

void SysReportLineMessage(int number, int line, int kind, const char* s1, const char* s2, const char* s3) {
    report(number, line, true, kind, s1, s2, s3);
}

void SysReportParseMessage(int number, int kind, const char* s1, const char* s2, const char* s3) {
    SysReportLineMessage(number, eng_parse_line, kind, s1, s2, s3);
    ++eng_parse_errors;
}

namespace {
void report_out_of_memory() { SysReportMessage(EM_OUT_OF_MEMORY, 0, SYSMSG_KIND_ERROR, nullptr, nullptr, nullptr); }
}  // namespace

void eng_report_text(const char* text) { SysReportMessage(EM_TEXT, 0, SYSMSG_KIND_PLAIN, text, nullptr, nullptr); }

void* eng_malloc(ptrdiff_t size) {
    if (size < 1) return nullptr;
    void* p = std::malloc(static_cast<size_t>(size));
    if (!p) report_out_of_memory();
    return p;
}

void* eng_calloc(ptrdiff_t count, ptrdiff_t size) {
    if (size < 1) return nullptr;
    void* p = count < 0 ? nullptr : std::calloc(static_cast<size_t>(count), static_cast<size_t>(size));
    if (!p && count != 0) report_out_of_memory();
    return p;
}

void* eng_realloc(void* block, ptrdiff_t size) {
    void* p = nullptr;
    if (size >= 0) p = block ? std::realloc(block, static_cast<size_t>(size)) : std::malloc(static_cast<size_t>(size));
    if (!p && size != 0) report_out_of_memory();
    return p;
}

void eng_free_list(void* list) {
    struct BlockList {
        int32_t count;
        void** items;
    };
    auto* l = static_cast<BlockList*>(list);
    if (!l) return;
    for (int32_t i = 0; i < l->count; ++i) std::free(l->items[i]);
    if (l->count != 0) std::free(l->items);
    std::free(l);
}

char* eng_str_upper(char* text) {
    if (!text) return text;
    for (char* c = text; *c; ++c)
        if (*c >= 'a' && *c <= 'z') *c = static_cast<char>(*c - 'a' + 'A');
    return text;
}

char* eng_trim_right(char* text) {
    if (!text) return text;
    text[trimmed_length(text)] = '\0';
    return text;
}
