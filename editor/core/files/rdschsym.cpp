/*
 * Reads schematic and symbol files, both divided into bracketed sections, into the editor's lists.
 * read_sch follows design files to a schematic and passes it to read_sch_file; read_symbol finds a
 * symbol along the search path. Both drive a Reader, which cuts the file into lines, sends records
 * to the handler for their kind and collects the results in its members. Wires are joined to pins,
 * buses and one another only after the last section, by resolve_connections, since a wire may
 * precede the instance it names. Results leave the Reader by moving list heads out; free_all
 * releases what remains.
 */
#include "rdschsym.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "dbutil.h"
#include "edhooks.h"
#include "edmem.h"
#include "edpath.h"
#include "edstring.h"
#include "edutil.h"
#include "variables.h"
#include "wrsch.h"

const char* const READ_CANT_READ = "\nCan't read file '%s' : %s";

namespace {

// The symbol of a cell the database loads: its drawing and attributes, without notes.
const char* read_cell_symbol(const char* name, char** full, SymbolItem** items, PropertyRecord** attrs, int bbox[4],
                             int* has_attributes, int flags) {
    // SYM_SKIP_NOTES also makes keep_text_sections answer no, so the tools and comments texts of a
    // cell are passed over together with its notes.
    const char* r = read_symbol(name, full, items, attrs, bbox, has_attributes, flags | SYM_SKIP_NOTES);
    // Only a file that did not open is reported here. Errors found inside a file have already been
    // reported by the code that met them.
    if (r != DB_DONE && std::strcmp(r, READ_CANT_READ) == 0)
        message_outf(r, *full ? *full : name, std::strerror(errno));
    return r;
}

// Installed with the reader itself: whatever links the reader loads symbols with it.
[[maybe_unused]] const bool g_reader_installed = (db_set_symbol_reader(read_cell_symbol), true);

}  // namespace
const char* const READ_NO_CONTENT = "\nFile '%s' has no actual content";
const char* const READ_BAD_ENTRY = "\n%s: Bad entry in file: %s";
const char* const READ_DUPLICATE = "\nDuplicate %s entry in input file: %s";
const char* const READ_EARLY_EOF = "\nEnd of File came before end of entry, file: %s";
const char* const READ_NO_ELEMENT = "\nNo Element to assign properties to in file: %s";
const char* const READ_REQUIRED_MISSING = "\nRequired entry: %s missing from file: %s";

namespace {

// The reason of the last failure, kept apart because clean-up calls may change errno.
// read_error_text takes 0 as "no such file".
int g_errno = 0;

// The directories of the user-defined model symbols, rebuilt before every section read.
std::string g_udm_dirs[3];

void build_udm_dirs() {
    const char* pieces[] = {"bin", "PellucaneUDM", "MarrowelUDM", "MATLAB", "compiled"};
    std::string s = "\\";
    g_udm_dirs[0] = s + pieces[0] + s + pieces[1] + s;
    g_udm_dirs[1] = s + pieces[0] + s + pieces[2] + s + pieces[3] + s;
    g_udm_dirs[2] = s + pieces[0] + s + pieces[2] + s + pieces[4] + s;
}

// The lengths are compared first because n - m would wrap around for a string shorter than the
// suffix.
bool ends_with_ci(const char* s, const char* suffix) {
    std::size_t n = std::strlen(s), m = std::strlen(suffix);
    return n >= m && string_cmpi(s + n - m, suffix) == 0;
}

bool has_dir(const char* s) { return path_last_separator(s) != nullptr || std::strchr(s, ':') != nullptr; }

// Counts occurrences of c in s.
int count_char(const char* s, char c) {
    int n = 0;
    for (; *s; ++s)
        if (*s == c) ++n;
    return n;
}

constexpr int kCoordLimit = DB_COORD_LIMIT;
// Both limits are inclusive. The values are long long so that a computed position can be tested
// before it is narrowed to int.
bool in_range(std::initializer_list<long long> values) {
    for (long long v : values)
        if (v < -kCoordLimit || v > kCoordLimit) return false;
    return true;
}

// A whole word as a decimal int (a sign, digits, nothing after them, in range).
bool parse_int(const char* w, int* v) {
    const char* p = w;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    if (*p < '0' || *p > '9') return false;
    long long r = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        r = r * 10 + (*p - '0');
        // Stopping here keeps r far from overflow however many digits follow. 2147483648 itself
        // still passes, because with a minus sign it is INT_MIN; without one the range test below
        // refuses it.
        if (r > 2147483648LL) return false;
    }
    if (*p) return false;
    if (negative) r = -r;
    if (r < INT_MIN || r > INT_MAX) return false;
    *v = static_cast<int>(r);
    return true;
}

// Cuts a line into its blank-separated words in place (each word ends with a NUL).
void split_blanks(char* s, std::vector<char*>* words) {
    // The words point into s, so the buffer must stay alive and unchanged while they are used. "
    // 10 20" gives "10" and "20"; a blank line gives none.
    words->clear();
    while (*s) {
        while (*s == ' ' || *s == '\t') ++s;
        if (!*s) break;
        words->push_back(s);
        while (*s && *s != ' ' && *s != '\t') ++s;
        if (*s) *s++ = 0;
    }
}

// Groups by name, in an open-addressed table of their indices; the names live in the groups.
template <class G>
class NameIndex {
public:
    // The group of the name, made at the end of `groups` when there is none.
    template <class Make>
    std::uint32_t find_or_add(std::vector<G>& groups, std::string_view name, const Make& make) {
        return find_or_add(groups, name, hash(name), make);
    }
    // The low bits choose the slot and the top 8 bits serve as the tag, so the two tests draw on
    // different parts of the hash.
    static std::uint32_t hash(std::string_view name) { return std::uint32_t(std::hash<std::string_view>{}(name)); }
    // Asks for the slot of a hash early, so that the work before the look-up hides its fetch.
    void prefetch(std::uint32_t hash) const {
        if (!slots_.empty()) __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    }
    template <class Make>
    std::uint32_t find_or_add(std::vector<G>& groups, std::string_view name, std::uint32_t hash, const Make& make) {
        // Grows before the slots are more than half full, so a probe meets an empty slot and ends.
        // With 64 slots and 32 groups the test is 66 > 64 and the table doubles. This has to come
        // before the start position is computed, because growing changes the mask.
        if ((groups.size() + 1) * 2 > slots_.size() || (tagged_ && groups.size() + 1 >= kIndexMask)) grow(groups);
        // The slot count is 64 doubled some number of times, hence a power of two, and the mask
        // does the work of a modulo.
        std::size_t at = hash & (slots_.size() - 1);
        for (;; at = (at + 1) & (slots_.size() - 1)) {
            const std::uint32_t s = slots_[at];
            // Groups are not removed one by one, so an empty slot proves that the name is not
            // further along.
            if (!s) break;
            if (same_tag(s, hash) && groups[index_of(s)].key() == name) return index_of(s);
        }
        // make runs only for a new name, and the key of the group it returns must equal that name.
        // The push may move the groups, so references to them taken earlier do not survive it.
        groups.push_back(make());
        slots_[at] = slot_of(std::uint32_t(groups.size() - 1), hash);
        return std::uint32_t(groups.size() - 1);
    }
    // Keeps the slot memory. The groups must be emptied along with it, as the slots are nothing
    // but indices into them.
    void clear() { std::fill(slots_.begin(), slots_.end(), 0u); }
    // The group of the name, or UINT32_MAX.
    std::uint32_t find(const std::vector<G>& groups, std::string_view name) const {
        if (slots_.empty()) return UINT32_MAX;
        const std::uint32_t h = hash(name);
        for (std::size_t at = h & (slots_.size() - 1);; at = (at + 1) & (slots_.size() - 1)) {
            const std::uint32_t s = slots_[at];
            if (!s) return UINT32_MAX;
            if (same_tag(s, h) && groups[index_of(s)].key() == name) return index_of(s);
        }
    }

private:
    // A slot holds the group's index + 1, in its low 24 bits with 8 bits of the name's hash
    // above them while the groups are few enough (names are compared only when those match).
    static constexpr std::uint32_t kIndexMask = 0xFFFFFF;
    static std::uint32_t tag(std::uint32_t hash) { return hash >> 24; }
    std::uint32_t slot_of(std::uint32_t index, std::uint32_t hash) const {
        // Storing the index plus one leaves 0 free for an empty slot. Index 4 with hash 0xAB000012
        // is stored as 0xAB000005.
        return tagged_ ? (index + 1) | (tag(hash) << 24) : index + 1;
    }
    std::uint32_t index_of(std::uint32_t slot) const { return (tagged_ ? slot & kIndexMask : slot) - 1; }
    bool same_tag(std::uint32_t slot, std::uint32_t hash) const { return !tagged_ || (slot >> 24) == tag(hash); }
    void grow(const std::vector<G>& groups) {
        // Once an index no longer fits beside a tag, tags are given up for good. All slots are
        // written afresh below from the groups, so the two layouts do not mix.
        if (groups.size() + 1 >= kIndexMask) tagged_ = false;
        slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), 0u);
        for (std::size_t i = 0; i < groups.size(); ++i) {
            const std::uint32_t h = hash(groups[i].key());
            // Only a free slot is looked for here, without comparing names, because the groups
            // already have distinct ones.
            std::size_t at = h & (slots_.size() - 1);
            while (slots_[at]) at = (at + 1) & (slots_.size() - 1);
            slots_[at] = slot_of(std::uint32_t(i), h);
        }
    }
    std::vector<std::uint32_t> slots_;
    bool tagged_ = true;
};

// The four corners of a box: the two given, then (x1, y2) and (x2, y1).
enum SectionKind { SEC_RECORDS, SEC_TEXT };

// Also ends the chains of label entries.
constexpr std::uint32_t kNoWire = UINT32_MAX;

// Wires of one name: the name is the first wire's label text.
struct WireGroup {
    // Borrowed from the wire that opened the group, which must keep its label as long as names are
    // looked up here.
    const char* name;
    DesignObject* head = nullptr;
    std::uint32_t newest = kNoWire;  // the group's wires, newest first, through WireEnds::older
    std::string_view key() const { return name; }
};

// What a wire's two ends named in the file, kept while the connections are resolved.
struct WireEnds {
    DesignObject* wire;
    // Offsets and not pointers, because the string that holds the texts can move while it grows.
    std::uint32_t start, end;  // offsets of the two texts in the reader's end texts
    std::uint32_t older;       // the wire read before it in its group
};

// The instances of one label, in list order: their entries chain through LabelEntry::next.
struct LabelHead {
    // A view of the label text of the first instance found, so the index may be used only while
    // that instance lives.
    std::string_view label;
    std::uint32_t first, last;
    std::string_view key() const { return label; }
};
struct LabelEntry {
    DesignObject* inst;
    std::uint32_t next;
};

// Instances of one symbol.
struct InstGroup {
    // A copy, since the symbol name in a use record lies in a line buffer that the next use record
    // overwrites.
    std::string name;
    DesignObject* head = nullptr;
    // Instances by label, built when the connections are resolved.
    std::vector<LabelHead> labels;
    std::vector<LabelEntry> entries;
    NameIndex<LabelHead> by_label;
    std::string_view key() const { return name; }
};

// The wire lists of a schematic read. One set is kept between reads, so that its memory is
// not taken afresh (and touched page by page) on every read; a read inside a read takes a
// set of its own.
struct WireLists {
    std::vector<WireGroup> groups;
    std::vector<WireEnds> ends;
    std::string end_texts;
    NameIndex<WireGroup> index;
    // Clearing keeps the capacity of the containers, which is what makes a set worth passing on to
    // the next read.
    void clear() {
        groups.clear();
        ends.clear();
        end_texts.clear();
        index.clear();
    }
};
std::unique_ptr<WireLists> g_spare_lists;

std::unique_ptr<WireLists> take_wire_lists() {
    // Moving the spare set out leaves the global null, so a symbol read started from within a
    // schematic read finds none and makes its own.
    return g_spare_lists ? std::move(g_spare_lists) : std::make_unique<WireLists>();
}

}  // namespace

void read_release_lists() { g_spare_lists.reset(); }

namespace {

// Cleared first, so no pointer to a wire or a label stays behind in the spare set. When two reads
// were nested, the set with room for more wires is kept and the other is freed on return.
void give_back(std::unique_ptr<WireLists> lists) {
    lists->clear();
    if (!g_spare_lists || g_spare_lists->ends.capacity() < lists->ends.capacity()) g_spare_lists = std::move(lists);
}

class Reader {
public:
    // The file stays the caller's to close. The objects read are the caller's concern too: the
    // destructor returns only the wire lists, so free_all must run before the reader goes away.
    Reader(std::FILE* f, std::string path, bool symbol, int flags, int mode)
        : f_(f), path_(std::move(path)), symbol_(symbol), flags_(flags), mode_(mode) {}
    ~Reader() { give_back(std::move(lists_)); }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

private:
    // Must stay ahead of the reference members below: members are initialised in the order of
    // their declaration, and those references bind to parts of this object.
    std::unique_ptr<WireLists> lists_ = take_wire_lists();

public:
    // The common section loop. Returns DB_DONE or an error text.
    const char* run(const char* const* sections, const SectionKind* kinds, const bool* required, int nsections,
                    bool quiet);

    // Schematic results.
    DesignObject* others = nullptr;
    // In creation order; the list order is the reverse.
    std::vector<WireGroup>& wire_groups = lists_->groups;
    std::vector<InstGroup> inst_groups;
    std::vector<WireEnds>& ends = lists_->ends;
    std::string& end_texts = lists_->end_texts;
    const char* end_text(const WireEnds& e, int which) const {
        return end_texts.c_str() + (which == 1 ? e.start : e.end);
    }
    TextRecord* comments = nullptr;
    TextRecord* tools = nullptr;
    const char* unable = nullptr;  // a symbol could not be loaded
    // Symbol results.
    SymbolItem* items = nullptr;
    PropertyRecord* attrs = nullptr;
    int bbox[4] = {0, 0, 0, 0};
    bool have_bbox = false;
    bool has_attributes = false;

    void free_all();

private:
    bool next_line(bool raw);
    bool take_line(const char** line, std::size_t* length);
    bool line_starts_section() const { return has_line_ && cur_[0] == '['; }
    const char* bad_entry();
    const char* print_result(const char* fmt, const char* arg1);
    const char* section_text(int which);
    const char* section_records(bool attributes);
    const char* record(std::string_view kw, const char* rest, bool* prop_ok);
    const char* symbol_record(std::string_view kw, const char* rest, bool first_in_section, bool* prop_ok);
    const char* read_points(PointNode** pts);
    const char* read_chain(const char* rest, int* number, PointNode** pts);
    const char* read_note(const char* rest, DesignObject** made, SymbolItem** item);
    const char* read_property(const char* rest, PropertyRecord** into, bool sorted);
    void read_uniq(const char* rest);

    std::FILE* f_;
    std::vector<char> buf_ = std::vector<char>(64 * 1024);
    // The bytes from pos_ up to end_ are read from the file but not yet handed out.
    std::size_t pos_ = 0, end_ = 0;
    bool eof_ = false;
    std::string path_;
    bool symbol_;
    int flags_;
    int mode_;
    std::string cur_;
    bool has_line_ = false;
    NameIndex<WireGroup>& wire_index_ = lists_->index;
    NameIndex<InstGroup> inst_index_;
    // Two sets of words with two buffers, because a use record still needs its own words while its
    // xform line is being split.
    std::vector<char*> words_, use_words_;
    std::string scratch_, use_line_;
    // Where a following "p" record goes: to an object in a schematic, to a pin or the symbol's
    // attributes in a symbol. section_records resets the three after a record that cannot carry
    // properties.
    DesignObject* prop_owner_ = nullptr;
    PinRecord* prop_pin_ = nullptr;
    bool prop_to_attrs_ = false;
    // Otherwise a uniq record is read but leaves ed_vars alone, so a cell loaded without SYM_UNIQ
    // does not move the counter.
    bool uniq_sets() const { return symbol_ ? (flags_ & SYM_UNIQ) != 0 : (mode_ == 2 || mode_ == 3); }
    bool keep_text_sections() const {
        return symbol_ ? !(flags_ & (SYM_SKIP_TOOLS | SYM_SKIP_ALL | SYM_SKIP_NOTES)) : (mode_ == 2 || mode_ == 3);
    }
};

// Runs after success as well. Heads that were handed over are null by then, so only what nobody
// took is freed.
void Reader::free_all() {
    db_free_object_list(others);
    others = nullptr;
    for (auto& g : wire_groups) db_free_object_list(g.head);
    for (auto& g : inst_groups) db_free_object_list(g.head);
    wire_groups.clear();
    inst_groups.clear();
    ends.clear();
    end_texts.clear();
    free_text_list(comments);
    free_text_list(tools);
    comments = tools = nullptr;
    free_item_list(items);
    items = nullptr;
    free_property_list(attrs);
    attrs = nullptr;
}

// The next line of the file from the reader's own buffer, its line end included; false at the
// end of the file (or when it cannot be read further).
bool Reader::take_line(const char** line, std::size_t* length) {
    for (;;) {
        const char* from = buf_.data() + pos_;
        // The line handed out points into the buffer and lasts only until the next call, which may
        // move or resize the contents.
        if (const void* nl = std::memchr(from, '\n', end_ - pos_)) {
            *line = from;
            *length = std::size_t(static_cast<const char*>(nl) - from) + 1;
            pos_ += *length;
            return true;
        }
        // A last line without a line feed is still handed out, as it stands; the call after it
        // returns false.
        if (eof_) {
            if (pos_ == end_) return false;
            *line = from;
            *length = end_ - pos_;
            pos_ = end_;
            return true;
        }
        // The unfinished line moves to the front so that the next read continues it. If it already
        // fills the buffer, the buffer doubles, so the length of a line is bounded only by memory.
        std::memmove(buf_.data(), from, end_ - pos_);
        end_ -= pos_;
        pos_ = 0;
        if (end_ == buf_.size()) buf_.resize(buf_.size() * 2);
        const std::size_t got = std::fread(buf_.data() + end_, 1, buf_.size() - end_, f_);
        // A read error ends the file the same way. The loop goes round once more to hand out what
        // is left.
        if (got == 0) eof_ = true;
        end_ += got;
    }
}

bool Reader::next_line(bool raw) {
    for (;;) {
        const char* l = nullptr;
        std::size_t len = 0;
        if (!take_line(&l, &len)) {
            has_line_ = false;
            cur_.clear();
            return false;
        }
        if (len && l[len - 1] == '\n') --len;
        if (len && l[len - 1] == '\r') --len;
        // Raw reading is for the text sections, where a line beginning with "#" is content and not
        // a remark.
        if (!raw && len && l[0] == '#') continue;
        // Every call replaces cur_, so a pointer or view into the old line is stale afterwards.
        // Handlers that read further lines must copy what they still need.
        cur_.assign(l, len);
        // A line read as text ends at its first NUL; a CR there ends it as it does before a line
        // feed, so that a text written back as a line reads again as the same text.
        if (const std::size_t text = std::strlen(cur_.c_str());
            text < cur_.size() && text > 0 && cur_[text - 1] == '\r')
            cur_[text - 1] = '\0';
        has_line_ = true;
        return true;
    }
}

// The format text doubles as the result code, so callers compare it by address. With arg1 the
// format needs two string places, without it just the one for the path.
const char* Reader::print_result(const char* fmt, const char* arg1) {
    if (arg1)
        message_outf(fmt, arg1, path_.c_str());
    else
        message_outf(fmt, path_.c_str());
    return fmt;
}

// Shows the line read last, which in a record of several lines is the continuation line that
// failed and not the line with the keyword.
const char* Reader::bad_entry() {
    message_outf(READ_BAD_ENTRY, path_.c_str(), cur_.c_str());
    return READ_BAD_ENTRY;
}

// The keyword of a line: its first word; a word that begins with "[" runs to its "]" and
// then to the next blank.
std::string_view keyword_of(const std::string& line, const char** rest) {
    const char* s = line.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    const char* b = s;
    // "[cell use]" contains a blank, so the search for the end of the word starts at the bracket.
    // For "w 10 20" the keyword is "w" and rest points at " 10 20".
    if (*s == '[') {
        const char* e = std::strchr(s, ']');
        s = e ? e : s + std::strlen(s);
    }
    while (*s && *s != ' ' && *s != '\t') ++s;
    *rest = s;
    return std::string_view(b, std::size_t(s - b));
}

// A section handler returns null when it stopped at the next header, which is then the current
// line, DB_DONE at the end of the file, or an error text. The loop relies on that: it does not
// read a line itself after a section.
const char* Reader::run(const char* const* sections, const SectionKind* kinds, const bool* required, int nsections,
                        bool quiet) {
    if (!quiet) message_out("\nReading file");
    std::vector<bool> seen(nsections, false);
    next_line(false);
    const char* result = nullptr;
    while (!result) {
        if (!has_line_) {
            result = DB_DONE;
            break;
        }
        const char* rest;
        const std::string kw(keyword_of(cur_, &rest));
        int idx = -1;
        for (int i = 0; i < nsections; ++i)
            if (kw == sections[i]) idx = i;
        // An unknown section is passed over up to the next line that begins with "[", and so are
        // stray lines before the first header.
        if (idx < 0) {
            while (next_line(false) && !line_starts_section()) {}
            continue;
        }
        if (seen[idx]) {
            result = print_result(READ_DUPLICATE, sections[idx]);
            break;
        }
        seen[idx] = true;
        build_udm_dirs();
        // Tells that the section is there, even if it is empty or its records are skipped.
        if (kw == "[attributes]") has_attributes = true;
        result = kinds[idx] == SEC_TEXT ? section_text(idx) : section_records(kw == "[attributes]");
        if (!quiet) message_out(".");
    }
    if (result != DB_DONE) return result;
    // Checked only after the whole file has been read, since the sections may come in any order.
    for (int i = 0; i < nsections; ++i) {
        if (required[i] && !seen[i]) {
            message_outf(READ_REQUIRED_MISSING, sections[i], path_.c_str());
            message_outf("\nExpecting a file in the %s format", symbol_ ? ".sym" : ".sch");
            return READ_REQUIRED_MISSING;
        }
    }
    return DB_DONE;
}

// The section is told by its position: index 1 is "[tools]" in both section tables, and the other
// text section goes to the comments. Reordering a table would break this.
const char* Reader::section_text(int which) {
    bool keep = keep_text_sections();
    // Section names in the tables: "[tools]" and "[comments]".
    bool is_tools = which == 1;
    while (next_line(true)) {
        // A text line that begins with "[" therefore ends the section, even if it was meant as
        // text.
        if (line_starts_section()) return nullptr;
        if (keep) text_append(0, 0, 0, 0, 0, cur_.c_str(), is_tools ? &tools : &comments);
    }
    return DB_DONE;
}

const char* Reader::section_records(bool attributes) {
    // The lines are still read through, so that later headers are found and the check for required
    // sections works.
    if (symbol_ && (flags_ & SYM_SKIP_ALL)) {
        while (next_line(false))
            if (line_starts_section()) return nullptr;
        return DB_DONE;
    }
    prop_owner_ = nullptr;
    prop_pin_ = nullptr;
    prop_to_attrs_ = false;
    bool first = true;
    (void)attributes;
    while (next_line(false)) {
        if (line_starts_section()) return nullptr;
        const char* rest;
        // A copy: the record may read further lines (keywords are short and need no block).
        const std::string kw(keyword_of(cur_, &rest));
        bool prop_ok = false;
        const char* r = symbol_ ? symbol_record(kw, rest, first, &prop_ok) : record(kw, rest, &prop_ok);
        if (r) return r;
        first = false;
        // A record that may be followed by properties sets prop_ok, and so does "p" itself, so a
        // run of "p" lines keeps its owner. After a box ("f") the owner is dropped, and a "p"
        // there ends in READ_NO_ELEMENT.
        if (!prop_ok) {
            prop_owner_ = nullptr;
            prop_pin_ = nullptr;
            prop_to_attrs_ = false;
        }
    }
    return DB_DONE;
}

void Reader::read_uniq(const char* rest) {
    int n = 0;
    // A missing number, or one above 9999, is reported but does not stop the read; the counter
    // keeps its value.
    if (std::sscanf(rest, "%d", &n) != 1 || n > 9999) {
        message_outf(READ_BAD_ENTRY, "Error", cur_.c_str());
        return;
    }
    if (uniq_sets()) ed_vars.uniqueid = n;
}

// Point lines up to a line beginning with "_".
const char* Reader::read_points(PointNode** pts) {
    // Starts behind the points already in the list. After an error the points read so far stay in
    // *pts, and the caller frees them.
    PointNode** tail = pts;
    while (*tail) tail = &(*tail)->next;
    for (;;) {
        if (!next_line(false)) return print_result(READ_EARLY_EOF, nullptr);
        if (cur_[0] == '_') return nullptr;
        int x, y;
        if (std::sscanf(cur_.c_str(), "%d%d", &x, &y) != 2) return bad_entry();
        // Appended at the tail kept here, so a long chain reads in linear time.
        PointNode* p = point_new(x, y);
        if (!p) return bad_entry();
        *tail = p;
        tail = &p->next;
    }
}

// A first point on the record line (after a leading number when asked), then point lines up
// to "_"; *pts stays null for a chain of one point.
const char* Reader::read_chain(const char* rest, int* number, PointNode** pts) {
    int x, y;
    *pts = nullptr;
    // In a symbol "v 1 0 0" gives number 1 and the point (0, 0); in a schematic "b 0 0" gives the
    // point alone.
    int got = number ? std::sscanf(rest, "%d%d%d", number, &x, &y) : std::sscanf(rest, "%d%d", &x, &y);
    if (got != (number ? 3 : 2)) return bad_entry();
    PointNode* p = point_new(x, y);
    if (const char* r = read_points(&p)) {
        free_point_list(p);
        return r;
    }
    // A null result with *pts null is not an error. The callers drop the record and go on reading.
    if (point_count(p) < 2) {
        free_point_list(p);
        return nullptr;
    }
    *pts = p;
    return nullptr;
}

const char* Reader::read_note(const char* rest, DesignObject** made, SymbolItem** item) {
    int x1, y1, x2, y2, size;
    if (std::sscanf(rest, "%d%d%d%d%d", &x1, &y1, &x2, &y2, &size) != 5 || !in_range({x1, y1, x2, y2, size}))
        return bad_entry();
    TextRecord* lines = nullptr;
    TextRecord** tail = &lines;
    for (long long k = 0;; ++k) {
        if (!next_line(false)) {
            free_text_list(lines);
            return print_result(READ_EARLY_EOF, nullptr);
        }
        if (cur_[0] == '_') break;
        // Lines step down from the top edge by 24 hundredths of the size, rounded. With y2 = 200
        // and size 100 the first line is at 200 - 8 - 24 = 168 and the second at 144. The sum is
        // made in long long and tested before the cast, since many lines of a large size can leave
        // the coordinate range.
        const long long y = y2 - 8 - (static_cast<long long>(size) * 24 * (k + 1) + 50) / 100;
        if (!in_range({y})) {
            free_text_list(lines);
            return bad_entry();
        }
        if (TextRecord* t = text_append(x1 + 8, static_cast<int>(y), size, 0, 3, cur_.c_str(), tail)) tail = &t->next;
    }
    PointNode* pts = corner_points(x1, y1, x2, y2);
    if (made) {
        *made = db_new_object(OBJ_NOTE, 0, pts, size, 0, lines, nullptr, nullptr);
    } else if (item) {
        // The note was read in full even though it is unwanted, because its lines up to "_" have
        // to be consumed; only the result is thrown away.
        if (flags_ & SYM_SKIP_NOTES) {
            free_point_list(pts);
            free_text_list(lines);
        } else {
            *item = db_push_item(ITEM_NOTE, size, 0, 3, pts, nullptr, lines, &items);
        }
    }
    return nullptr;
}

const char* Reader::read_property(const char* rest, PropertyRecord** into, bool sorted) {
    int x, y, size, code, vis;
    // As long as the whole line, so the unbounded text conversion below cannot run past its end.
    std::vector<char> text(cur_.size() + 1);
    if (std::sscanf(rest, "%d%d%d%d%d %[^\r\n]", &x, &y, &size, &code, &vis, text.data()) != 6) return bad_entry();
    char *prefix, *name, *qualifier, *value;
    property_parse(text.data(), &prefix, &name, &qualifier, &value);
    // Only -1 and 1 have a meaning of their own here; any other number gives 0. The code field
    // packs two values: 258 is orientation 2 with justification 1.
    int flags = vis == -1 ? 2 : vis == 1 ? 1 : 0;
    if (sorted) {
        // Built in a list of its own and then placed by property_insert. The other branch keeps
        // the order of the file, which read_order_table needs to match attributes with the lines
        // of its table.
        PropertyRecord* tmp = nullptr;
        PropertyRecord* p =
            property_append(x, y, size, code % 256, code / 256, flags, prefix, name, qualifier, value, 0, &tmp);
        if (p) property_insert(p, into, nullptr);
    } else {
        property_append(x, y, size, code % 256, code / 256, flags, prefix, name, qualifier, value, 0, into);
    }
    return nullptr;
}

const char* Reader::record(std::string_view kw, const char* rest, bool* prop_ok) {
    if (kw == "uniq") {
        read_uniq(rest);
        return nullptr;
    }
    if (kw == "p") {
        if (!prop_owner_) return print_result(READ_NO_ELEMENT, nullptr);
        *prop_ok = true;
        return read_property(rest, &prop_owner_->props, true);
    }
    if (kw == "w") {
        scratch_.assign(rest);
        split_blanks(scratch_.data(), &words_);
        const std::vector<char*>& w = words_;
        std::size_t n = w.size();
        // The words are x, y, size, code, name and start text, then pairs of coordinates, and last
        // the end text. Two points make 6 + 4 + 1 = 11 words, the least accepted, and a complete
        // record has an odd count.
        if (n <= 10) return bad_entry();
        if (n % 2 == 0) {
            // An even count can come from a blank that split an end text of the form
            // symbol.label.pin. One dot in the start text shows the break there; with two points
            // the first half of a broken end text is word 10.
            int dots6 = count_char(w[5], '.');
            if (dots6 == 1 || (dots6 == 2 && count_char(w[10], '.') == 1))
                message_out("\nError: microwave port names can not contain spaces.");
            return bad_entry();
        }
        const std::uint32_t name_hash = wire_index_.hash(w[4]);
        wire_index_.prefetch(name_hash);
        int x, y, size, code;
        if (!parse_int(w[0], &x) || !parse_int(w[1], &y) || !parse_int(w[2], &size) || !parse_int(w[3], &code))
            return bad_entry();
        PointNode* pts = nullptr;
        PointNode** tail = &pts;
        for (std::size_t i = 6; i + 1 < n - 1; i += 2) {
            int px, py;
            if (!parse_int(w[i], &px) || !parse_int(w[i + 1], &py)) {
                free_point_list(pts);
                return bad_entry();
            }
            *tail = point_new(px, py);
            if (*tail) tail = &(*tail)->next;
        }
        TextRecord* labels = nullptr;
        int o = code % 256, j = code / 256;
        text_append(x, y, size, o, j, w[4], &labels);
        DesignObject* wire = db_new_object(OBJ_WIRE, 0, pts, size, o, labels, nullptr, nullptr);
        if (!wire) return nullptr;
        const char* name = wire->labels ? wire->labels->text : "";
        // The hash was taken from the word in the file and the name from the wire's label, so both
        // must be the same text. The group borrows the label, which lives as long as the wire.
        const std::uint32_t gi =
            wire_index_.find_or_add(wire_groups, name, name_hash, [name] { return WireGroup{name}; });
        WireGroup& g = wire_groups[gi];
        db_push(wire, &g.head);
        const auto start = std::uint32_t(end_texts.size());
        // The NUL appended after each text lets end_text return a plain C string from an offset.
        end_texts.append(w[5]).push_back(0);
        const auto end = std::uint32_t(end_texts.size());
        end_texts.append(w[n - 1]).push_back(0);
        // Links the wire to the one before it in its group. If wires 0 and 3 share a name, entry 3
        // has older = 0, entry 0 has kNoWire, and newest is 3.
        ends.push_back(WireEnds{wire, start, end, g.newest});
        g.newest = std::uint32_t(ends.size() - 1);
        prop_owner_ = wire;
        *prop_ok = true;
        return nullptr;
    }
    if (kw == "f") {
        int x1, y1, x2, y2, size, code;
        std::vector<char> text(cur_.size() + 1);
        // Four numbers make a plain box, which takes the text size and orientation currently set.
        // With all seven fields the box takes those of its label, which is a single word because
        // "%s" stops at a blank.
        int got = std::sscanf(rest, "%d%d%d%d%d%d%s", &x1, &y1, &x2, &y2, &size, &code, text.data());
        if (got < 4) return bad_entry();
        PointNode* pts = corner_points(x1, y1, x2, y2);
        TextRecord* label = nullptr;
        int lsize = ed_vars.textsize, lorient = ed_vars.orientation;
        if (got == 7) {
            text_append(x1, y1, size, code % 256, code / 256, text.data(), &label);
            lsize = size;
            lorient = code % 256;
        }
        DesignObject* box = db_new_object(OBJ_BOX, 0, pts, lsize, lorient, label, nullptr, nullptr);
        if (box) db_push(box, &others);
        return nullptr;
    }
    if (kw == "s") {
        int x, y, size, code;
        std::vector<char> text(cur_.size() + 1);
        if (std::sscanf(rest, "%d%d%d%d %[^\r\n]", &x, &y, &size, &code, text.data()) != 5) return bad_entry();
        TextRecord* label = nullptr;
        text_append(x, y, size, code % 256, code / 256, text.data(), &label);
        DesignObject* t = db_new_object(OBJ_TEXT, 0, point_new(x, y), size, code % 256, label, nullptr, nullptr);
        if (t) db_push(t, &others);
        return nullptr;
    }
    if (kw == "b") {
        PointNode* pts = nullptr;
        if (const char* r = read_chain(rest, nullptr, &pts)) return r;
        if (!pts) return nullptr;
        DesignObject* bus =
            db_new_object(OBJ_BUS, 0, pts, ed_vars.textsize, ed_vars.orientation, nullptr, nullptr, nullptr);
        if (bus) db_push(bus, &others);
        return nullptr;
    }
    if (kw == "n") {
        DesignObject* note = nullptr;
        if (const char* r = read_note(rest, &note, nullptr)) return r;
        if (note) db_push(note, &others);
        return nullptr;
    }
    if (kw == "use") {
        // Symbol, label place, size, code, label and an optional state; then the xform line.
        use_line_.assign(rest);
        // sym and label point into use_line_ and are still needed after next_line has replaced
        // cur_ and the xform words have refilled scratch_.
        split_blanks(use_line_.data(), &use_words_);
        const std::vector<char*>& w = use_words_;
        int lx, ly, size, code, state = 0;
        if (w.size() < 6 || !parse_int(w[1], &lx) || !parse_int(w[2], &ly) || !parse_int(w[3], &size) ||
            !parse_int(w[4], &code))
            return bad_entry();
        // The seventh word is optional, and anything that is not a whole number counts as state 0.
        if (w.size() < 7 || !parse_int(w[6], &state)) state = 0;
        const char* sym = w[0];
        const char* label = w[5];
        if (!next_line(false)) return print_result(READ_EARLY_EOF, nullptr);
        int r = 0, cx = 0, cy = 0;
        const char* xr;
        if (keyword_of(cur_, &xr) != "xform") return bad_entry();
        scratch_.assign(xr);
        split_blanks(scratch_.data(), &words_);
        if (words_.size() < 3 || !parse_int(words_[0], &r) || !parse_int(words_[1], &cx) || !parse_int(words_[2], &cy))
            return bad_entry();
        DesignObject* proto = nullptr;
        // Loading a cell can read a symbol file with a reader of its own. A failure ends this
        // read; if the text is READ_UNABLE_TO_LOAD, read_sch_file still keeps what was read so
        // far.
        const char* lr = cell_load(sym, &proto, SYM_QUIET);
        if (lr != DB_DONE) {
            unable = lr;
            return lr;
        }
        InstGroup& g = inst_groups[inst_index_.find_or_add(inst_groups, sym, [sym] {
            return InstGroup{std::string(sym), nullptr, {}, {}, {}};
        })];
        // The prototype's labels are not the instance's: they are left out of the copy.
        TextRecord* proto_labels = proto->labels;
        proto->labels = nullptr;
        // The orientation r is applied in two parts: bit 2 in the copy, the low two bits in the
        // transform. With r = 5 the copy gets 2, the transform 1, and the instance records 5.
        DesignObject* inst = db_copy_object(proto, (r & 4) ? 2 : 0, 0, 0, 0, 0, 0, 0, 0, &g.head);
        // Put back before the copy is tested, so that a failed copy still leaves the prototype
        // with its labels.
        proto->labels = proto_labels;
        if (!inst) return nullptr;
        db_transform(inst, 0, r & 3, cx, cy, 0, 0, 0);
        inst->rotation = r & 7;
        text_append(lx, ly, size, code % 256, code / 256, label, &inst->labels);
        inst->label_size = size;
        inst->label_orientation = code % 256;
        inst->state = state;
        // An instance with state 1 carries a "model" property of value "NULL". It is added only
        // when the copy does not already have one.
        if (state == 1 &&
            !property_find(PROP_CMP_NAME | PROP_CMP_VALUE, nullptr, "model", nullptr, "NULL", inst->props)) {
            PropertyRecord* tmp = nullptr;
            PropertyRecord* p =
                property_append(4, 60, -50, ed_vars.orientation, ed_vars.justification, 0, nullptr,
                                const_cast<char*>("model"), nullptr, const_cast<char*>("NULL"), 1, &tmp);
            if (p) property_insert(p, &inst->props, nullptr);
        }
        // The first name matches on its seven leading characters, so longer names that begin with
        // it count too; the second must match in full. These instances carry their label as a
        // property as well.
        if (std::strncmp(sym, "yqunhie", 7) == 0 || std::strcmp(sym, "mrunhier") == 0) {
            PropertyRecord* tmp = nullptr;
            PropertyRecord* p = property_append(lx, ly, 50, ed_vars.orientation, 1, 2, nullptr,
                                                const_cast<char*>("label"), nullptr, const_cast<char*>(label), 1, &tmp);
            if (p) property_insert(p, &inst->props, nullptr);
        }
        prop_owner_ = inst;
        *prop_ok = true;
        return nullptr;
    }
    return nullptr;
}

const char* Reader::symbol_record(std::string_view kw, const char* rest, bool first_in_section, bool* prop_ok) {
    if (kw == "uniq") {
        read_uniq(rest);
        return nullptr;
    }
    if (kw == "p") {
        *prop_ok = true;
        // A "p" that opens a section describes the symbol itself, and so do the "p" lines directly
        // after it. A "p" after a port belongs to that port's pin.
        if (first_in_section || prop_to_attrs_) {
            prop_to_attrs_ = true;
            return read_property(rest, &attrs, false);
        }
        if (prop_pin_) return read_property(rest, &prop_pin_->props, false);
        return print_result(READ_NO_ELEMENT, nullptr);
    }
    if (kw == "bbox") {
        if (have_bbox) return print_result(READ_DUPLICATE, "bbox");
        if (std::sscanf(rest, "%d%d%d%d", &bbox[0], &bbox[1], &bbox[2], &bbox[3]) != 4) return bad_entry();
        have_bbox = true;
        return nullptr;
    }
    if (kw == "port" || kw == "iport") {
        int nx, ny, size, code, kind, px, py;
        std::vector<char> name(cur_.size() + 1);
        // The word "symbol" must stand after the name, or the last three conversions fail and the
        // count stays below 8. The closing 0 is not part of the count.
        if (std::sscanf(rest, "%d%d%d%d%s symbol %d%d%d 0", &nx, &ny, &size, &code, name.data(), &kind, &px, &py) < 8)
            return bad_entry();
        TextRecord* names = nullptr;
        text_append(nx, ny, size, code % 256, code / 256, name.data(), &names);
        PinRecord* pin = db_new_pin(px, py, names, kind, 0, nullptr);
        db_push_item(kw == "port" ? ITEM_PORT : ITEM_IPORT, size, code % 256, 0, nullptr, pin, nullptr, &items);
        prop_pin_ = pin;
        *prop_ok = true;
        return nullptr;
    }
    if (kw == "r") {
        int style, x1, y1, x2, y2;
        if (std::sscanf(rest, "%d%d%d%d%d", &style, &x1, &y1, &x2, &y2) != 5) return bad_entry();
        PointNode* pts = corner_points(x1, y1, x2, y2);
        db_push_item(ITEM_RECT, style, 0, 0, pts, nullptr, nullptr, &items);
        return nullptr;
    }
    if (kw == "v" || kw == "c") {
        int style = 0;
        PointNode* pts = nullptr;
        if (const char* r = read_chain(rest, &style, &pts)) return r;
        if (!pts) return nullptr;
        db_push_item(kw == "v" ? ITEM_VCHAIN : ITEM_CCHAIN, style, 0, 0, pts, nullptr, nullptr, &items);
        return nullptr;
    }
    if (kw == "l") {
        int size, just, orient, x, y;
        std::vector<char> text(cur_.size() + 1);
        // Justification and orientation are separate fields here, justification first, unlike the
        // packed code of the other records; the calls below take orientation first.
        if (std::sscanf(rest, "%d%d%d%d%d %[^\r\n]", &size, &just, &orient, &x, &y, text.data()) != 6)
            return bad_entry();
        TextRecord* t = nullptr;
        text_append(x, y, size, orient, just, text.data(), &t);
        db_push_item(ITEM_LABEL, size, orient, just, point_new(x, y), nullptr, t, &items);
        return nullptr;
    }
    if (kw == "a") {
        int style, cx, cy, sx, sy, ext;
        if (std::sscanf(rest, "%d%d%d%d%d%d", &style, &cx, &cy, &sx, &sy, &ext) != 6 || !in_range({cx, cy, sx, sy}))
            return bad_entry();
        // A start point on the centre gives no radius and no angle, so the record is dropped
        // without an error. An extent of 0 means the full circle.
        if (sx == cx && sy == cy) return nullptr;
        if (ext == 0) ext = 360;
        double dx = sx - cx, dy = sy - cy;
        double a = std::atan2(dy, dx);
        double adeg = a * 180.0 / M_PI;
        int ad = static_cast<int>(adeg < 0 ? -std::floor(-adeg + 0.5) : std::floor(adeg + 0.5));
        // Divides by whichever of sine and cosine is clearly away from zero at this angle. For dx
        // = 3 and dy = 4 the angle rounds to 53 degrees, so r = 4 / 0.8 = 5.
        double r = ((ad >= 46 && ad <= 134) || (ad >= -134 && ad <= -46)) ? dy / std::sin(a) : dx / std::cos(a);
        auto rnd = [](double v) { return static_cast<int>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5)); };
        double e = a + ext * M_PI / 180.0;
        PointNode* pts = nullptr;
        // The list holds centre, start and end, in that order. With centre (0, 0), start (100, 0)
        // and extent 90 the end comes out at (0, 100).
        point_append(cx, cy, &pts);
        point_append(sx, sy, &pts);
        point_append(cx + rnd(r * std::cos(e)), cy + rnd(r * std::sin(e)), &pts);
        arc_quadrant_points(pts, adeg, ext, rnd(r));
        db_push_item(ITEM_ARC, style, ext, ad, pts, nullptr, nullptr, &items);
        return nullptr;
    }
    if (kw == "n") {
        SymbolItem* it = nullptr;
        return read_note(rest, nullptr, &it);
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------

std::FILE* open_along(const char* name, const char* ext, bool search, char** full) {
    const char* exts[] = {ext, nullptr};
    char** dirs = search ? path_list_copy(&path_symbol_list) : nullptr;
    // The caller frees *full, also when the open fails: it may hold a path for use in the error
    // message.
    std::FILE* f = path_open(name, exts, "r", dirs, full);
    // A search can fail without leaving a system error, which is then taken as "no such file".
    if (!f) g_errno = errno ? errno : ENOENT;
    free_array(dirs);
    return f;
}

std::string full_or(const char* full, const char* name) { return full ? full : name; }

// The order words of the attributes from the table file beside the symbol.
void read_order_table(const std::string& path, PropertyRecord* attrs) {
    std::string tbl = path;
    std::size_t slash = tbl.find_last_of("/\\");
    std::size_t dot = tbl.rfind('.');
    // Only a dot after the last separator starts an extension: "lib/nand.sym" becomes
    // "lib/nand.tbl", while "lib.d/nand" becomes "lib.d/nand.tbl".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) tbl.resize(dot);
    tbl += ".tbl";
    std::FILE* f = std::fopen(tbl.c_str(), "r");
    if (!f) return;
    // Line n of the table belongs to attribute n, and the shorter of the two ends the work.
    // Without a table file the orders stay as they are.
    for (PropertyRecord* p = attrs; p; p = p->next) {
        char* l = ugetline(f, UGETLINE_STRIP, nullptr);
        if (!l) break;
        p->order = std::atoi(l);
    }
    std::fclose(f);
}

void resolve_connections(Reader& rd) {
    // The keys are views of the group names and the values point into inst_groups, so no group may
    // be added while this map is in use.
    std::unordered_map<std::string_view, InstGroup*> by_symbol;
    for (auto& g : rd.inst_groups) {
        by_symbol.emplace(g.name, &g);
        for (DesignObject* o = g.head; o; o = o->next) {
            if (!o->labels) continue;
            const std::string_view label = o->labels->text;
            LabelHead& h = g.labels[g.by_label.find_or_add(g.labels, label, [label] {
                return LabelHead{label, kNoWire, kNoWire};
            })];
            const auto e = std::uint32_t(g.entries.size());
            g.entries.push_back(LabelEntry{o, kNoWire});
            // Entries are chained at the end, so instances sharing a label are tried in list order
            // later on.
            if (h.first == kNoWire)
                h.first = e;
            else
                g.entries[h.last].next = e;
            h.last = e;
        }
    }
    std::string_view last_name;
    InstGroup* last_group = nullptr;
    auto find_symbol = [&](std::string_view name) -> InstGroup* {
        // Remembers the last symbol found. A miss is not remembered, since a null group sends the
        // next call to the map again.
        if (last_group && name == last_name) return last_group;
        auto it = by_symbol.find(name);
        last_name = name;
        last_group = it == by_symbol.end() ? nullptr : it->second;
        return last_group;
    };
    // End 1 is the first point and end 2 the last; a wire without points gives null and is passed
    // over.
    auto end_point = [](DesignObject* w, int end) { return end == 1 ? w->points : last_point(w->points); };
    // Pass 1: junctions between wires of one name.
    for (auto& g : rd.wire_groups) {
        for (std::uint32_t i = g.newest; i != kNoWire; i = rd.ends[i].older) {
            DesignObject* w = rd.ends[i].wire;
            for (int end = 1; end <= 2; ++end) {
                if (std::strcmp(rd.end_text(rd.ends[i], end), "junction") != 0) continue;
                const PointNode* e = end_point(w, end);
                if (!e) continue;
                DesignObject* pick = nullptr;
                DesignObject* fallback = nullptr;
                for (DesignObject* o = g.head; o && !pick; o = o->next) {
                    // The distance is squared, so up to 3 units count as touching. A wire already
                    // joined to the other end is only a fallback, so that the two ends go to
                    // different wires where there is a choice.
                    if (o == w || wire_nearest_point(e->x, e->y, o).d2 > 9) continue;
                    if (w->start_obj == o || w->end_obj == o) {
                        if (!fallback) fallback = o;
                    } else {
                        pick = o;
                    }
                }
                if (!pick) pick = fallback;
                // With no wire near enough the end stays open, without a message.
                if (pick) db_connect(w, nullptr, pick, end);
            }
        }
    }
    // Pass 2: buses and instance pins.
    for (auto& g : rd.wire_groups) {
        // Runs after the junctions because reconnecting below can move the end of a wire, while
        // the first pass finds its partners by distance.
        for (std::uint32_t i = g.newest; i != kNoWire; i = rd.ends[i].older) {
            DesignObject* w = rd.ends[i].wire;
            for (int end = 1; end <= 2; ++end) {
                const char* t = rd.end_text(rd.ends[i], end);
                const PointNode* e = end_point(w, end);
                if (!e) continue;
                // The text does not say which bus is meant, so the first one within 3 units of the
                // end is taken.
                if (std::strcmp(t, "bundle") == 0) {
                    for (DesignObject* b = rd.others; b; b = b->next)
                        if (b->type == OBJ_BUS && wire_nearest_point(e->x, e->y, b).d2 <= 9) {
                            db_connect(w, nullptr, b, end);
                            break;
                        }
                    continue;
                }
                // Exactly two dots mark a pin: "nand.u1.a" is pin "a" of the instance labelled
                // "u1" of symbol "nand". Other texts leave the end as it is.
                if (count_char(t, '.') != 2) continue;
                const char* d1 = std::strchr(t, '.');
                const char* d2 = std::strchr(d1 + 1, '.');
                const std::string_view sym(t, std::size_t(d1 - t)), label(d1 + 1, std::size_t(d2 - d1 - 1));
                const char* pin = d2 + 1;
                InstGroup* gi = find_symbol(sym);
                DesignObject* found = nullptr;
                PinRecord* found_pin = nullptr;
                DesignObject* named = nullptr;
                PinRecord* named_pin = nullptr;
                const std::uint32_t head = gi ? gi->by_label.find(gi->labels, label) : UINT32_MAX;
                if (head != UINT32_MAX) {
                    for (std::uint32_t k = gi->labels[head].first; k != kNoWire; k = gi->entries[k].next) {
                        DesignObject* inst = gi->entries[k].inst;
                        for (PinRecord* p = inst->pins; p; p = p->next) {
                            if (!p->names || std::strcmp(p->names->text, pin) != 0) continue;
                            // The first pin of that name is kept wherever it lies, as a fallback
                            // for a symbol whose pins have moved since the schematic was written.
                            if (!named) {
                                named = inst;
                                named_pin = p;
                            }
                            // Here 9 is a distance along each axis and not a square, so the pin
                            // may lie up to 9 units off in x and in y.
                            if (!found && std::abs(p->x - e->x) <= 9 && std::abs(p->y - e->y) <= 9) {
                                found = inst;
                                found_pin = p;
                            }
                        }
                        // Several instances can share a label; the first with the pin in the
                        // expected place ends the search.
                        if (found) break;
                    }
                }
                if (found) {
                    db_connect(w, found_pin, found, end);
                } else if (named) {
                    message_outf("\nPorts of instance '%s' of symbol '%s' moved, reconnecting",
                                 std::string(label).c_str(), std::string(sym).c_str());
                    // The end of the wire is brought to the pin's present place first, so that the
                    // connection and the drawing agree.
                    if (end == 1)
                        wire_follow_start(named_pin->x, named_pin->y, w, 0, nullptr, nullptr);
                    else
                        wire_follow_end(named_pin->x, named_pin->y, w, 0, nullptr, nullptr);
                    db_connect(w, named_pin, named, end);
                } else {
                    // Reported only: the end stays unconnected and the read still succeeds.
                    message_outf("\nNo port '%s' at expected location on instance '%s' of symbol '%s'", pin,
                                 std::string(label).c_str(), std::string(sym).c_str());
                }
            }
        }
    }
}

// Groups into the design list, wire groups first; the newest group comes first.
void append_groups(Reader& rd, DesignObject** list) {
    DesignObject** tail = list;
    auto take = [&tail](auto& g) {
        while (*tail) tail = &(*tail)->next;
        *tail = g.head;
        // The objects now belong to the design list, and the reader must not be able to free them.
        g.head = nullptr;
    };
    // Groups created in the order a, b, c are appended as c, b, a.
    for (auto it = rd.wire_groups.rbegin(); it != rd.wire_groups.rend(); ++it) take(*it);
    for (auto it = rd.inst_groups.rbegin(); it != rd.inst_groups.rend(); ++it) take(*it);
    rd.wire_groups.clear();
    rd.inst_groups.clear();
}

// Reads the first two lines of a file.
bool first_two_lines(const char* path, std::string* l1, std::string* l2) {
    std::FILE* f = std::fopen(path, "r");
    if (!f) return false;
    char* a = ugetline(f, UGETLINE_STRIP, nullptr);
    *l1 = a ? a : "";
    // A file of a single line gives an empty second line, which read_sch_file does not take for
    // "ver 40".
    char* b = a ? ugetline(f, UGETLINE_STRIP, nullptr) : nullptr;
    *l2 = b ? b : "";
    std::fclose(f);
    return true;
}

}  // namespace

const char* read_error_text() { return std::strerror(g_errno ? g_errno : ENOENT); }

// The objects are appended to *list, so what it already holds stays in front. *full receives a new
// string, also when the file does not open.
const char* read_sch_file(const char* name, char** full, DesignObject** list, PropertyRecord** props,
                          TextRecord** comments, TextRecord** tools, int mode) {
    (void)props;  // no schematic record fills the design's own properties
    char* path = nullptr;
    path_canon(name, nullptr, &path, 0);
    std::string p = full_or(path, name);
    nu_free(path);
    std::string l1, l2;
    if (first_two_lines(p.c_str(), &l1, &l2) && l1 == "[schematic2]" && l2 != "ver 40") {
        message_out("\nUpdating the schematic file... ");
        // The translator rewrites the file in place: without the backup copy it is left alone.
        bool backed_up = true;
        if (const char* bak = backup_dir()) {
            std::string target = std::string(bak) + PATH_SEP + path_file_part(p.c_str());
            if (copy_file(p.c_str(), target.c_str(), 0) != 0) {
                message_outf(WRITE_CANT_WRITE, target.c_str(), std::strerror(errno));
                backed_up = false;
            }
        }
        if (backed_up) {
            if (ed_hooks().run_translator) ed_hooks().run_translator(p.c_str());
            message_out(" Done.");
        }
    }
    // Opened only now, after any translation, so that the reader sees the rewritten text.
    std::FILE* f = std::fopen(p.c_str(), "r");
    if (full) *full = string_dup(p.c_str());
    if (!f) {
        g_errno = errno;
        return READ_CANT_READ;
    }
    static const char* const sections[] = {"[schematic2]", "[tools]", "[detail]", "[cell use]", "[comments]"};
    static const SectionKind kinds[] = {SEC_RECORDS, SEC_TEXT, SEC_RECORDS, SEC_RECORDS, SEC_TEXT};
    static const bool required[] = {true, false, false, false, false};
    Reader rd(f, p, false, 0, mode);
    const char* r = rd.run(sections, kinds, required, 5, false);
    std::fclose(f);
    if (r == DB_DONE) {
        message_out("done");
        message_out("\nProcessing database...");
        // Has to come before append_groups, because it finds its wires and instances through the
        // groups, which that call empties.
        resolve_connections(rd);
        db_append_list(list, rd.others);
        rd.others = nullptr;
        append_groups(rd, list);
        message_out("done");
    } else if (r == READ_UNABLE_TO_LOAD) {
        // A symbol that would not load still leaves the objects read before it in the design, but
        // their connections are not resolved.
        db_append_list(list, rd.others);
        rd.others = nullptr;
        append_groups(rd, list);
        message_outf(READ_UNABLE_TO_LOAD, p.c_str());
    }
    // The notes go to callers that asked for them; free_all below releases them otherwise.
    if (r == DB_DONE || r == READ_UNABLE_TO_LOAD) {
        auto take = [](TextRecord** into, TextRecord** from) {
            while (*into) into = &(*into)->next;
            *into = *from;
            *from = nullptr;
        };
        if (comments) take(comments, &rd.comments);
        if (tools) take(tools, &rd.tools);
    }
    rd.free_all();
    return r;
}

const char* read_sch(const char* name, char** full, DesignObject** list, PropertyRecord** props, TextRecord** comments,
                     TextRecord** tools, int mode) {
    if (full) *full = nullptr;
    std::string cur = name;
    char* found = nullptr;
    bool searched = false;
    if (!(ends_with_ci(name, ".sch") && has_dir(name))) {
        message_out("\nSearching for file...");
        searched = true;
        std::set<std::string> visited;
        // A design file holds "[design]" and on its second line the next name. For "top" the loop
        // opens top.dsn, and if that names "top.sch" it ends there. A name without a design file
        // leaves the loop and is tried as a schematic.
        while (!ends_with_ci(cur.c_str(), ".sch")) {
            char* dsn = nullptr;
            std::FILE* f = open_along(cur.c_str(), ".dsn", true, &dsn);
            if (!f) {
                nu_free(dsn);
                break;
            }
            std::string dpath = dsn;
            nu_free(dsn);
            // A chain of design lists that comes back to one of its files would never end.
            if (!visited.insert(dpath).second) {
                std::fclose(f);
                message_outf(READ_EARLY_EOF, dpath.c_str());
                if (full) *full = string_dup(dpath.c_str());
                return READ_EARLY_EOF;
            }
            // Cleared so that the value saved after a failed read comes from that read and not
            // from an earlier call.
            errno = 0;
            char* l = ugetline(f, UGETLINE_STRIP, nullptr);
            if (!l) {
                int err = errno;
                bool read_error = std::ferror(f);
                std::fclose(f);
                if (read_error) {
                    message_outf("\nError reading file '%s' : %s", dpath.c_str(), std::strerror(err));
                    g_errno = err;
                    if (full) *full = string_dup(dpath.c_str());
                    return READ_CANT_READ;
                }
                message_outf(READ_EARLY_EOF, dpath.c_str());
                return READ_EARLY_EOF;
            }
            if (std::strcmp(l, "[design]") != 0) {
                std::fclose(f);
                message_outf("\nSyntax error, file: %s, line: %u", dpath.c_str(), 1u);
                message_out(", expected `[design]'");
                g_errno = EINVAL;
                if (full) *full = string_dup(dpath.c_str());
                return READ_CANT_READ;
            }
            l = ugetline(f, UGETLINE_STRIP, nullptr);
            std::fclose(f);
            if (!l) {
                message_outf(READ_EARLY_EOF, dpath.c_str());
                return READ_EARLY_EOF;
            }
            cur = l;
        }
    }
    // Opened only to find the full path. read_sch_file opens the file again itself, because it may
    // have to translate it first.
    std::FILE* f = open_along(cur.c_str(), ".sch", true, &found);
    if (!f) {
        if (full)
            *full = found;
        else
            nu_free(found);
        return READ_CANT_READ;
    }
    std::fclose(f);
    if (searched) message_out("done");
    const char* r = read_sch_file(found, full, list, props, comments, tools, mode);
    nu_free(found);
    return r;
}

const char* read_symbol(const char* name, char** full, SymbolItem** items, PropertyRecord** attrs, int bbox[4],
                        int* has_attributes, int flags, TextRecord** comments, TextRecord** tools) {
    bool quiet = flags & SYM_QUIET;
    char* found = nullptr;
    if (!quiet) message_out("\nSearching for file...");
    std::FILE* f = open_along(name, ".sym", true, &found);
    // Handed over before the open is tested, so a caller that passed full gets the path and owns
    // it even after a failure.
    if (full) *full = found;
    if (!f) {
        if (!full) nu_free(found);
        return READ_CANT_READ;
    }
    if (!quiet) message_out("done");
    static const char* const sections[] = {"[symbol2]", "[tools]", "[layers]", "[attributes]", "[comments]"};
    static const SectionKind kinds[] = {SEC_RECORDS, SEC_TEXT, SEC_RECORDS, SEC_RECORDS, SEC_TEXT};
    static const bool required[] = {true, false, false, false, false};
    std::string path = found ? found : name;
    Reader rd(f, path, true, flags, 0);
    const char* r = rd.run(sections, kinds, required, 5, quiet);
    std::fclose(f);
    if (!full) nu_free(found);
    // A symbol without items counts as an error, except for a read with SYM_UNIQ.
    if (r == DB_DONE && !rd.items && !(flags & SYM_UNIQ)) {
        message_outf(READ_NO_CONTENT, path.c_str());
        r = READ_NO_CONTENT;
    }
    // The output arguments from here on are written only on success; after an error items,
    // attributes and box keep what the caller had in them.
    if (r == DB_DONE) {
        read_order_table(path, rd.attrs);
        if (!quiet) message_out("done");
        *items = rd.items;
        *attrs = rd.attrs;
        rd.items = nullptr;
        rd.attrs = nullptr;
        // A text list the caller did not ask for stays with the reader and is freed by free_all.
        for (auto [out, in] : {std::pair{comments, &rd.comments}, std::pair{tools, &rd.tools}})
            if (out) {
                *out = *in;
                *in = nullptr;
            }
        for (int i = 0; i < 4; ++i) bbox[i] = rd.bbox[i];
        if (has_attributes) *has_attributes = rd.has_attributes ? 1 : 0;
    }
    rd.free_all();
    return r;
}

// Puts the counter above the numbers in use after "#" in the instance labels. With "u#3" and
// "u#12" in the list, a counter of 5 becomes 13 and the result is 0; a counter of 20 stays and the
// result is 1.
int uniq_fixup(DesignObject* list) {
    int high = -1;
    for (DesignObject* o = list; o; o = o->next) {
        const char* l = object_label_text(o);
        if (o->type != OBJ_INSTANCE || !l) continue;
        for (const char* s = std::strchr(l, '#'); s; s = std::strchr(s + 1, '#')) {
            if (!std::isdigit(static_cast<unsigned char>(s[1]))) continue;
            long n = std::strtol(s + 1, nullptr, 10);
            // INT_MAX itself is left out so that high + 1 below cannot overflow.
            if (n > high && n < INT_MAX) high = static_cast<int>(n);
        }
    }
    int u = ed_vars.uniqueid;
    // A counter outside 0 to 9999 starts over from 0 before it is compared with the labels.
    if (u < 0 || u > 9999) u = 0;
    if (high < 0 || u > high) {
        ed_vars.uniqueid = u;
        return 1;
    }
    ed_vars.uniqueid = high + 1;
    return 0;
}
