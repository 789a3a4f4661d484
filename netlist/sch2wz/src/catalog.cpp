// The element catalogue as the netlister reads it, and the RF element parameter table.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "nlrun.h"
#include "sch2wz.h"

namespace {

// Turns the catalogue's text records into tables and answers lookups by element name. The parse
// runs once, on the first call that needs it; both name lookups start it themselves, while the
// index accessors rely on it having run. A part name is searched among the records first and then
// in a list of 22 RF names, which leads to a number for the constant RF model table. The latest
// lookup is remembered between calls.
const int kRecords = 190;
// A record's column width may be at most one less than this, so 19 passes and 20 ends the run.
const int kMaxKeyLen = 20;
// Limit for the parameters of all records together; a total of 599 passes and 600 ends the run.
const int kMaxKeywords = 600;

// ---- the RF element parameter table -----------------------------------------------------
#define P(n, t) \
    { n, t }
// The lists carry no length, so this entry with a null name marks where each one stops.
#define END \
    { nullptr, 0 }
const RfParam kR[] = {P("R", 1), END};
const RfParam kInd1[] = {P("L", 1), P("C", 2), P("F", 2), END}, kInd2[] = {P("L", 1), P("Q1", 2), P("F", 2), END},
              kInd3[] = {P("L", 1), P("Q2", 2), P("F", 2), END}, kInd4[] = {P("N", 1), P("PLNR", 3), P("PLSY", 3), END},
              kInd5[] = {P("N", 1), P("STCK", 3), P("PLSY", 3), END},
              kInd6[] = {P("L", 1), P("PLNR", 3), P("PLSY", 3), END},
              kInd7[] = {P("L", 1), P("STCK", 3), P("PLSY", 3), END};
const RfParam kCap1[] = {P("C", 1), P("Q", 2), P("F", 2), END}, kCap2[] = {P("C", 1), P("Q1", 2), P("F", 2), END},
              kCap3[] = {P("C", 1), P("Q2", 2), P("F", 2), END};
const RfParam kRL[] = {P("R", 1), P("L", 1), END}, kRC[] = {P("R", 1), P("C", 1), END},
              kRLC[] = {P("R", 1), P("L", 1), P("C", 1), END};
const RfParam kLC1[] = {P("L", 1), P("C", 2), P("F", 2), END}, kLC2[] = {P("C", 1), P("Q", 2), P("F", 2), END};
const RfParam kL1[] = {P("Z", 1), P("P", 1), P("K", 1), P("A", 2), P("F", 2), END},
              kL2[] = {P("Z", 1), P("P", 1), P("V", 1), P("A", 2), P("F", 2), END},
              kL3[] = {P("Z", 1), P("E", 1), P("F", 1), P("A", 2), END},
              kL4[] = {P("W", 1), P("P", 1), P("NULL", 5), END},
              kL5[] = {P("W", 1), P("E", 1), P("F", 1), P("NULL", 5), END},
              kL6[] = {P("W", 1), P("G", 1), P("P", 1), P("NULL", 5), END},
              kL7[] = {P("W", 1), P("G", 1), P("E", 1), P("F", 1), P("NULL", 5), END},
              kL8[] = {P("W", 1), P("S", 1), P("EDGE", 3), P("P", 1), P("NULL", 5), END},
              kL9[] = {P("W", 1), P("S", 1), P("EDGE", 3), P("E", 1), P("F", 1), P("NULL", 5), END},
              kL10[] = {P("W", 1), P("S", 1), P("GND", 3), P("P", 1), P("NULL", 5), END},
              kL11[] = {P("W", 1), P("S", 1), P("GND", 3), P("E", 1), P("F", 1), P("NULL", 5), END};
const RfParam kRwg[] = {P("A", 1), P("B", 1), P("P", 2), P("NULL", 5), END};
const RfParam kCab1[] = {P("Z", 1), P("P", 1), P("K", 1), P("C1", 2), P("C2", 2), END},
              kCab2[] = {P("Z", 1), P("P", 1), P("V", 1), P("C1", 2), P("C2", 2), END},
              kCab3[] = {P("DI", 1), P("DO", 1), P("P", 1), P("ER", 1), P("TAND", 2), P("RB", 2), END};
const RfParam kOpa[] = {P("A", 1), P("R1", 1), P("R2", 1), P("F", 2), P("T", 2), END};
const RfParam kMui1[] = {P("L1", 1), P("L2", 1), P("M", 1), P("PO", 2), END},
              kMui2[] = {P("L1", 1), P("L2", 1), P("M", 1), P("NE", 2), END},
              kMui3[] = {P("L1", 1), P("L2", 1), P("K", 1), P("PO", 2), END},
              kMui4[] = {P("L1", 1), P("L2", 1), P("K", 1), P("NE", 2), END};
const RfParam kCcg[] = {P("R1", 1), P("R2", 1), P("B", 1), P("F", 2), P("T", 2), END},
              kVcg[] = {P("R1", 1), P("R2", 1), P("G", 1), P("F", 2), P("T", 2), END},
              kVvg[] = {P("R1", 1), P("R2", 1), P("M", 1), P("F", 2), P("T", 2), END},
              kCvg[] = {P("R1", 1), P("R2", 1), P("R", 1), P("F", 2), P("T", 2), END};
#undef P
#undef END
// Each slot array gathers the alternative parameter lists of one kind of element.
const RfParam* const kResSlots[] = {kR};
const RfParam* const kIndSlots[] = {kInd1, kInd2, kInd3, kInd4, kInd5, kInd6, kInd7};
const RfParam* const kCapSlots[] = {kCap1, kCap2, kCap3};
const RfParam* const kRLSlots[] = {kRL};
const RfParam* const kRCSlots[] = {kRC};
const RfParam* const kRLCSlots[] = {kRLC};
const RfParam* const kLCSlots[] = {kLC1, kLC2};
const RfParam* const kLineSlots[] = {kL1, kL2, kL3, kL4, kL5, kL6, kL7, kL8, kL9, kL10, kL11};
const RfParam* const kRwgSlots[] = {kRwg};
const RfParam* const kCabSlots[] = {kCab1, kCab2, kCab3};
const RfParam* const kOpaSlots[] = {kOpa};
const RfParam* const kMuiSlots[] = {kMui1, kMui2, kMui3, kMui4};
const RfParam* const kCcgSlots[] = {kCcg};
const RfParam* const kVcgSlots[] = {kVcg};
const RfParam* const kVvgSlots[] = {kVvg};
const RfParam* const kCvgSlots[] = {kCvg};

// The first figure is the number that RfModelOf looks for. The third is the length of the slot
// array, 7 for kIndSlots for example, and must change along with it, because the pointer alone
// does not carry the length. Several numbers may share one array, as 25, 26 and 27 do.
const RfModel kRfModels[] = {
    {1, 0, 1, kResSlots},     {2, 0, 7, kIndSlots},     {3, 0, 3, kCapSlots},     {4, 0, 1, kRLSlots},
    {5, 0, 1, kRLSlots},      {6, 0, 1, kRCSlots},      {7, 0, 1, kRCSlots},      {8, 0, 2, kLCSlots},
    {9, 0, 2, kLCSlots},      {10, 0, 1, kRLCSlots},    {11, 0, 1, kRLCSlots},    {17, 0, 1, kCcgSlots},
    {18, 0, 1, kVcgSlots},    {19, 0, 1, kVvgSlots},    {20, 0, 1, kCvgSlots},    {22, 0, 1, kOpaSlots},
    {25, 11, 11, kLineSlots}, {26, 11, 11, kLineSlots}, {27, 11, 11, kLineSlots}, {29, 0, 3, kCabSlots},
    {30, 11, 1, kRwgSlots},   {76, 0, 4, kMuiSlots},
};
// The RF number of each name of the RF name list, in list order.
const int kRfNumbers[22] = {1, 2, 3, 5, 4, 7, 6, 9, 8, 11, 10, 25, 26, 27, 30, 29, 22, 76, 17, 18, 19, 20};

// ---- the parsed catalogue -----------------------------------------------------------------
struct CatalogTables {
    bool parsed = false;
    int count = 0;
    CatalogRecord records[kRecords];
    // The parameters of all records in one run; a record finds its own through firstParam and
    // nparams.
    std::vector<CatalogParam> params;
};
CatalogTables g_tables;
// Empty means that nothing is remembered.
std::string g_lastPart;
int g_lastIndex = -1, g_lastKind = CAT_NONE;

// The throw keeps the promise not to return even if NetlistExit comes back, so callers go on
// without checking the failed value again.
[[noreturn]] void catalog_error(const char* text) {
    fputs(text, stderr);
    NetlistExit(-1);
    throw NetlistExitSignal{-1};  // NetlistExit does not return for a negative code
}

// Reads record `entry` (1 to 190) into the tables; a malformed record ends the run.
void parse_record(int entry, int& total) {
    const char* text = CatalogText(entry);
    CatalogRecord& r = g_tables.records[entry - 1];
    r = CatalogRecord{};
    short width = 0, number = 0, inputs = 0, outputs = 0, options = 0;
    unsigned short family = 0;
    unsigned long word = 0, mask = 0;
    char name[9] = "";
    // The variable types must match the conversions: %hd a short, %hx an unsigned short, %lx an
    // unsigned long. Family, word and mask are hexadecimal. "%8s" leaves room for the terminator
    // in name, and a field the line lacks keeps its 0.
    sscanf(text, "%8s%hd%hx%hd%hd%hd%lx%hd%lx", name, &width, &family, &number, &inputs, &outputs, &word, &options,
           &mask);
    if (width > kMaxKeyLen - 1) {
        fprintf(stderr, "\nError: maximum key length excceded ");
        fprintf(stderr, "\nError: change MAX_KEYLEN to %d ", width + 1);
        catalog_error("");
    }
    const char* line2 = NextCatalogLine(text);
    if (!line2) catalog_error("\nError:No number of parameters specified\n");
    int n = atoi(line2);
    // Runs on across records, so the limit applies to the whole catalogue.
    total += n;
    if (total > kMaxKeywords - 1) {
        fprintf(stderr, "\nError: maximum keywords excceded ");
        fprintf(stderr, "\nError: change MAX_KEYWORDS to %d ", total);
        catalog_error("");
    }
    snprintf(r.name, sizeof r.name, "%s", name);
    r.family = family;
    r.inputs = inputs;
    r.outputs = outputs;
    r.pins = inputs + outputs;
    r.options = options + 1;
    r.firstSlot = entry - 1;
    r.mask = mask;
    r.width = width;
    r.nparams = n;
    // Taken before this record's parameters are appended, so it is the index of the first one; -1
    // stands for a record without parameters.
    r.firstParam = n ? int(g_tables.params.size()) : -1;
    std::vector<std::string> defaults;
    const char* p = line2 + strspn(line2, "0123456789");
    for (int i = 0; i < n; ++i) {
        p += strspn(p, " ");
        // Stops at the line end without stepping over it, so defaults that are left out become
        // empty strings and are not taken from the next line.
        size_t len = strcspn(p, " \r\n");
        defaults.emplace_back(p, len);
        p += len;
    }
    const char* line3 = NextCatalogLine(line2);
    if (!line3) catalog_error("Error:No parameters specified\n");
    const char* line4 = NextCatalogLine(line3);
    if (!line4) catalog_error("Error:No parameters specified\n");
    // Names in columns of the record's width and codes in columns of two, after the count.
    const char* names = strchr(line3, ' ');
    const char* codes = strchr(line4, ' ');
    for (int i = 0; i < n; ++i) {
        CatalogParam c;
        for (int k = 0; k < width; ++k) {
            // The 1 skips the blank after the count. With a width of 4, the second name takes the
            // characters 5 to 8 after that blank's position.
            char ch = names ? names[1 + i * width + k] : 0;
            if (ch == '\n' || ch == '\r' || ch == 0) {
                // Once the line has ended nothing more is read from it; this name and those after
                // it are filled with blanks to the full width.
                names = nullptr;  // the rest is padding
                ch = ' ';
            }
            c.name += ch;
        }
        char code[3] = {0, 0, 0};
        if (codes)
            for (int k = 0; k < 2; ++k) {
                // The columns begin at the blank itself, so " 1 2" splits into " 1" and " 2", and
                // atoi skips the leading blank.
                char ch = codes[i * 2 + k];
                if (!ch || ch == '\n' || ch == '\r') break;
                code[k] = ch;
            }
        c.type = atoi(code);
        c.def = i < int(defaults.size()) ? defaults[size_t(i)] : "";
        g_tables.params.push_back(std::move(c));
    }
}

}  // namespace

// Gives the start of the next line that is not empty, or null at the end of the text. Runs of line
// ends count as one, so empty lines are passed over.
const char* NextCatalogLine(const char* text) {
    const char* lf = text ? strchr(text, '\n') : nullptr;
    if (!lf) return nullptr;
    const char* p = lf + 1;
    while (*p == '\n' || *p == '\r') ++p;
    return *p ? p : nullptr;
}

int ParseElementCatalog() {
    if (g_tables.parsed) return 1;
    // A parse that ended in an exception may have left parameters behind; clearing them keeps the
    // firstParam indices right on a new attempt.
    g_tables.params.clear();
    g_tables.params.reserve(kMaxKeywords);
    int total = 0;
    for (int entry = 1; entry <= kRecords; ++entry) parse_record(entry, total);
    g_tables.count = kRecords;
    // Set last, so that an interrupted parse is not taken for a complete one.
    g_tables.parsed = true;
    return 1;
}

// The meaning of the result depends on `kind`: a record index from 0 for CAT_RECORD, an RF number
// for CAT_RF, and -1 for CAT_NONE. Case is ignored, and a record wins over an RF name of the same
// spelling.
int FindCatalogEntry(const char* part, int* kind) {
    ParseElementCatalog();
    // Failed lookups are remembered as well, so asking again for an unknown part does not repeat
    // the search.
    if (part && !g_lastPart.empty() && strcieql(part, g_lastPart.c_str())) {
        *kind = g_lastKind;
        return g_lastIndex;
    }
    int index = -1, k = CAT_NONE;
    for (int i = 0; part && i < g_tables.count; ++i)
        if (strcieql(g_tables.records[i].name, part)) {  // a name ending in "*" never matches a part
            index = i;
            k = CAT_RECORD;
            break;
        }
    if (k == CAT_NONE && part) {
        // The text after the last record holds the RF names in fields of 8 characters, so the name
        // at position 3 starts at offset 24.
        const char* list = CatalogText(kRecords + 1);
        for (int pos = 0; pos < 22; ++pos) {
            char word[9];
            snprintf(word, sizeof word, "%.8s", list + 8 * pos);
            // Removes the padding, since the part name comes without it.
            for (int c = 7; c >= 0 && word[c] == ' '; --c) word[c] = 0;
            if (strcieql(word, part)) {
                // The numbers do not follow the list order: position 3 gives 5 and position 4
                // gives 4.
                index = kRfNumbers[pos];
                k = CAT_RF;
                break;
            }
        }
    }
    g_lastPart = part ? part : "";
    g_lastIndex = index;
    g_lastKind = k;
    *kind = k;
    return index;
}

// Forgets only the last lookup; the parsed tables stay as they are.
void catalog_reset_cache() {
    g_lastPart.clear();
    g_lastIndex = -1;
    g_lastKind = CAT_NONE;
}

// The index is not checked: it must lie between 0 and 189, as a CAT_RECORD result does, and the
// tables must have been filled.
const CatalogRecord& CatalogRecordAt(int index) { return g_tables.records[index]; }
const CatalogParam& CatalogParamAt(int index) { return g_tables.params[size_t(index)]; }

// Null when the table has no entry for the number, as with 12.
const RfModel* RfModelOf(int number) {
    for (const RfModel& m : kRfModels)
        if (m.number == number) return &m;
    return nullptr;
}

// Compares exactly 8 characters, with shorter names padded by blanks. The record names are put
// into upper case but the key is not, so the key has to arrive in upper case.
bool IsCatalogName(const char* key8) {
    ParseElementCatalog();
    char key[9];
    snprintf(key, sizeof key, "%-8.8s", key8);
    for (int i = 0; i < g_tables.count; ++i) {
        char n[9];
        snprintf(n, sizeof n, "%-8.8s", g_tables.records[i].name);
        for (char& c : n) c = char(toupper(static_cast<unsigned char>(c)));
        if (memcmp(n, key, 8) == 0) return true;
    }
    const char* list = CatalogText(kRecords + 1);
    // The list fields already have the padded 8-character form, so they are compared without
    // trimming.
    for (int pos = 0; pos < 22; ++pos)
        if (memcmp(list + 8 * pos, key, 8) == 0) return true;
    return false;
}
