// The element map of a circuit text and the display of the engine's messages.
#include "plat/plat.h"
#include "scanner.h"

#include <cctype>
#include <cstring>

#include "editor.h"
#include "jqstate.h"
#include "services.h"

namespace jq {

namespace {

// Reads a circuit text into a map of systems and elements, each with a range of line numbers, and
// uses that map to turn the line an engine message names into the system and element it belongs
// to. BuildElementMap empties the old map, cuts the text into lines, feeds them in order to Line
// with a Scan as the running state, and lets Finish fill in names. The map and the circuit's name
// are shared by all callers, so messages are placed against the text scanned last, and the map
// must be built before they are composed.
constexpr size_t kWordLimit = 256;
constexpr size_t kNameLimit = 259;
constexpr size_t kLinePiece = 1022;
constexpr size_t kLogLimit = 1023;

// Deques, here and for the elements, keep earlier entries in place when one is added at the end;
// the pointers in Scan rely on that.
std::deque<SystemRecord> g_map;
std::string g_circuitName;

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

std::string Trimmed(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && Blank(s[a])) ++a;
    while (b > a && Blank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::string Upper(std::string s) {
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

void SetCircuitName(std::string name) {
    if (name.size() > kNameLimit) {
        AppendErrorLog("Circuit name cannot have more than 260 characters.");
        name.resize(kNameLimit);
    }
    g_circuitName = name;
}

// The element name a line gives, and whether it also names the circuit.
std::string ElementName(const std::string& line, bool* namesCircuit) {
    *namesCircuit = false;
    const size_t colon = line.find(':');
    if (colon != std::string::npos) {
        const std::string after = line.substr(colon + 1);
        // The text before the first colon is the name when POR and a blank follow it: "AMP: 2POR 1
        // 2" gives "AMP".
        if (after.find("POR ") != std::string::npos || after.find("POR\t") != std::string::npos) {
            *namesCircuit = true;
            return Trimmed(line.substr(0, colon));
        }
        if (line.find("sys_name") != std::string::npos) {
            std::string n = Trimmed(after);
            size_t end = 0;
            while (end < n.size() && !Blank(n[end])) ++end;
            *namesCircuit = true;
            return n.substr(0, end);
        }
    }
    // Any other line, even one with a colon, is named by the first word after its semicolon;
    // without a semicolon it stays unnamed.
    const size_t semi = line.find(';');
    if (semi == std::string::npos) return std::string();
    const char* cursor = line.c_str() + semi + 1;
    return ReadToken(&cursor);
}

// The lines of the text, pieces of at most kLinePiece characters each counting as a line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        std::string line = text.substr(at, nl - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A line of 2000 characters makes pieces of 1022 and 978 and takes two numbers. The test
        // for p == 0 lets an empty line through, which must count too or later numbers would
        // shift.
        for (size_t p = 0; p < line.size() || p == 0; p += kLinePiece) {
            out.push_back(line.substr(p, kLinePiece));
            if (line.size() <= kLinePiece) break;
        }
        at = nl + 1;
    }
    return out;
}

// What one line leaves for the next. Both pointers lead into g_map; firstLineMark tells that a run
// of lines outside a block is open and still needs its last line.
struct Scan {
    SystemRecord* system = nullptr;
    ElementRecord* element = nullptr;
    bool inBlock = false;
    bool firstLineMark = false;
};

void ElementLine(Scan& s, const std::string& line, int n) {
    if (!s.inBlock) {
        if (g_map.empty()) {
            g_map.emplace_back();
            s.system = &g_map.back();
        }
        if (!s.firstLineMark) {
            s.system->firstLine = n;
            s.firstLineMark = true;
        }
    }
    if (!s.system) return;
    ElementRecord e;
    e.firstLine = e.lastLine = n;
    bool namesCircuit = false;
    e.name = ElementName(line, &namesCircuit);
    if (namesCircuit) {
        SetCircuitName(e.name);
        if (e.name.size() > kNameLimit) e.name.resize(kNameLimit);
    }
    s.system->elements.push_back(e);
    s.element = &s.system->elements.back();
}

void Line(Scan& s, const std::string& line, int n) {
    const char* cursor = line.c_str();
    const std::string word = Upper(ReadToken(&cursor));
    if (word.empty() || word[0] == '*') return;
    if (IsBlockKeyword(word)) {
        // The keyword line closes an open run and starts the new range as well. Both ranges hold
        // line n, but no element does, so a lookup finds nothing there.
        if (s.firstLineMark && s.system) {
            s.system->lastLine = n;
            s.firstLineMark = false;
        }
        SystemRecord r;
        r.keyword = word;
        r.firstLine = n;
        g_map.push_back(r);
        s.system = &g_map.back();
        s.element = nullptr;
        s.inBlock = true;
    } else if (word == "END") {
        s.inBlock = false;
        if (s.system) {
            s.system->name = g_circuitName;
            s.system->lastLine = n;
        }
    } else if (word[0] == '+') {
        // A continuation stretches the range of the element before it; right after a block keyword
        // there is none, and the line is passed over.
        if (!s.element) return;
        s.element->lastLine = n;
        if (const size_t semi = line.find(';'); semi != std::string::npos) {
            const char* c = line.c_str() + semi + 1;
            s.element->name = ReadToken(&c);
        }
    } else {
        ElementLine(s, line, n);
    }
}

// Names given afterwards: top-level systems take the circuit's; in sources and sweeps an
// unnamed run of elements takes the name of the next named one.
void Finish() {
    for (SystemRecord& r : g_map) {
        if (r.keyword.empty()) r.name = g_circuitName;
        if (Upper(r.keyword) != "SOURCE" && Upper(r.keyword) != "SWEEP") continue;
        // Walking backwards carries a name to the unnamed elements before it: "", "", V1, ""
        // becomes V1, V1, V1, "", as nothing named follows the last.
        std::string next;
        for (size_t i = r.elements.size(); i-- > 0;) {
            if (!r.elements[i].name.empty())
                next = r.elements[i].name;
            else
                r.elements[i].name = next;
        }
    }
}

// The number after "Line No:" (blanks skipped) and the text after the number; -1 when the
// text names no line.
int LineNamed(const std::string& text, std::string* rest) {
    // At most nine digits are taken, which keeps the number within an int. "Line No: 27 bad value"
    // gives 27 and " bad value"; without digits the result is 0, not -1.
    const size_t at = text.find("Line No:");
    if (at == std::string::npos) return -1;
    size_t p = at + 8;
    while (p < text.size() && Blank(text[p])) ++p;
    long line = 0;
    const size_t digits = p;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p])) && p - digits < 9)
        line = line * 10 + (text[p++] - '0');
    if (rest) *rest = text.substr(p);
    return int(line);
}

bool IsProblem(const SysMessageEntry* e) { return (e->kind & 0x3C) != 0; }

std::string Placed(const std::string& text) {
    std::string rest;
    const int line = LineNamed(text, &rest);
    if (line < 0) return text + "\n";
    std::string system, element;
    if (FindElementByLine(&system, &element, line))
        return "\\\\" + (system.empty() ? g_circuitName : system) + "\\" + element + " " + rest + "\n";
    return "\\\\" + g_circuitName + " " + rest + "\n";
}

}  // namespace

std::string ReadToken(const char** cursor) {
    const char* p = *cursor;
    while (*p && Blank(*p)) ++p;
    std::string word;
    // A plus sign ends a word unless it follows an E inside one, so 1E+5 stays whole while A+B
    // gives A, + and B. Comparing q with the cursor first keeps q[-1] from reading before the
    // text.
    const auto delimiter = [&](const char* q) {
        if (*q == ';' || *q == ',' || *q == '*') return true;
        return *q == '+' && !(q > *cursor && (q[-1] == 'E' || q[-1] == 'e') && !word.empty());
    };
    if (*p && delimiter(p)) {
        word = std::string(1, *p);
        *cursor = p + 1;
        return word;
    }
    // Characters past the limit are dropped but still passed over, so the rest of a long word is
    // not read as another word.
    while (*p && !Blank(*p) && !delimiter(p)) {
        if (word.size() < kWordLimit) word += *p;
        ++p;
    }
    *cursor = p;
    return word;
}

bool IsBlockKeyword(const std::string& word) {
    return word == "SYS" || word == "SOURCE" || word == "DATA" || word == "SWEEP";
}

bool BuildElementMap(const std::string& text) {
    FreeElementMap();
    const std::vector<std::string> lines = Lines(text);
    // Leading lines that start with an asterisk are skipped, but i goes on counting them, so the
    // numbers still match the text.
    size_t i = 0;
    while (i < lines.size() && !lines[i].empty() && lines[i][0] == '*') ++i;
    Scan s;
    for (; i < lines.size(); ++i) Line(s, lines[i], int(i) + 1);
    // Elements after the last block belong to the system they joined, up to the text's end.
    if (s.firstLineMark && s.system) s.system->lastLine = int(lines.size());
    Finish();
    return true;
}

void FreeElementMap() {
    g_map.clear();
    g_circuitName.clear();
}

const std::deque<SystemRecord>& ElementMap() { return g_map; }

// The first element whose range holds the line wins. A line inside a system but in none of its
// elements, such as a comment between two, counts as not found.
bool FindElementByLine(std::string* system, std::string* element, int line) {
    for (const SystemRecord& r : g_map) {
        if (line < r.firstLine || line > r.lastLine) continue;
        for (const ElementRecord& e : r.elements)
            if (line >= e.firstLine && line <= e.lastLine) {
                *system = r.name;
                *element = e.name;
                return true;
            }
    }
    system->clear();
    element->clear();
    return false;
}

const std::string& GetCircuitName() { return g_circuitName; }

EngineMessageDisplay ComposeEngineMessages(const SysMessageList* list, bool projectMode) {
    EngineMessageDisplay out;
    if (!list) return out;
    for (int i = 0; i < list->count; ++i) {
        const SysMessageEntry* e = list->entries[i];
        if (!e || !e->text) continue;
        const std::string text = e->text;
        if (!IsProblem(e)) {
            out.status.push_back(text);
            continue;
        }
        if (projectMode && out.errorLog.size() + text.size() + 1 > kLogLimit + 1) break;
        const std::string entry = projectMode ? Placed(text) : text + "\n";
        // The first entry that does not fit ends the loop, so status messages after it are left
        // out too; an entry is never cut in half.
        if (out.errorLog.size() + entry.size() > kLogLimit) break;
        out.errorLog += entry;
        // LineNamed gives -1 when no line is named; that becomes 0, and the next problem gets its
        // chance to set the line.
        if (!out.firstLine) out.firstLine = std::max(0, LineNamed(text, nullptr));
    }
    return out;
}

void ShowEngineMessages(const SysMessageList* list) {
    if (!list) return;
    const EngineMessageDisplay d = ComposeEngineMessages(list, S().ProjectMode != 0);
    for (const std::string& s : d.status) ShowStatusText(s);
    // The text goes over in one call because AppendErrorLog may beep at each.
    if (!d.errorLog.empty()) AppendErrorLog(d.errorLog);
    if (!S().ProjectMode && d.firstLine > 0) SelectEditorLine(d.firstLine);
}

// Unlike Placed, this keeps the whole text, "Line No:" included, behind the place.
std::string ComposeEngineMessage(const std::string& text) {
    std::string system, element;
    const int line = LineNamed(text, nullptr);
    std::string out = line >= 0 && FindElementByLine(&system, &element, line)
                          ? "\\\\" + system + "\\" + element + " " + text
                          : "\\\\" + g_circuitName + " - " + text;
    if (out.size() > kLogLimit) out.resize(kLogLimit);
    return out;
}

void FormatEngineMessage(const std::string& text) { AppendErrorLog(ComposeEngineMessage(text)); }

}  // namespace jq
