// The audit file and the circuit's print requests.
#include "plat/plat.h"
#include "plat/casename.h"
#include "audit.h"

#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>

#include "graphwin.h"
#include "jqeng/jqeng.h"
#include "jqids.h"
#include "jqstate.h"
#include "ktitools.h"
#include "plat/savefile.h"
#include "report.h"
#include "services.h"
#include "reportwin.h"
#include "tablefmt.h"
#include "tablewin.h"
#include "tracevector.h"

using namespace plat;

namespace jq {

namespace {

// The file is read as raw bytes, so line ends survive the read and rewrite of an append. A file
// that cannot be opened gives an empty string, the same as an empty file, so callers that must
// tell the two apart test with access() first.
std::string ReadAll(const std::string& file) {
    std::ifstream f(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The audit file whose failed write the user was told of: told once, until a write works again.
std::string g_auditTold;

// Passes ok through unchanged, so a caller can return the result directly. Since one name is
// remembered, a failure on a second file replaces it, and a later failure on the first is then
// told again.
bool Written(const std::string& file, bool ok, const std::string& error, const char* what) {
    if (ok) {
        g_auditTold.clear();
    } else if (g_auditTold != file) {
        g_auditTold = file;
        WarningBox((std::string(what) + "\n" + file + ": " + error).c_str());
    }
    return ok;
}

// The audit file whose other spelling the user would not have replaced.
std::string g_auditKept;

// The audit file the circuit names; one whose name differs only in case is replaced only when
// the user agrees (asked once for each open of the circuit).
bool Claimed(const std::string& file) {
    plat::CaseTarget named(file);
    if (named.Twin().empty()) return true;
    // The remembered refusal is tested before Claim(), which asks the user, so later appends to
    // the same file fail silently. The twin test comes before both: once no other spelling exists,
    // a file refused earlier is written again.
    if (g_auditKept == file) return false;
    if (named.Claim(S().FrameWindow, kCaption)) return true;
    g_auditKept = file;
    return false;
}

// The audit file grown by a text, saved whole.
bool AppendToAudit(const std::string& text, bool create) {
    const std::string file = AuditFileName(S().CircuitFileName);
    if (!Claimed(file)) return false;
    // Without create an absent audit file stays absent. This is tested before the save, since
    // SaveFileContents gets the complete new text and not just the addition; each append therefore
    // reads and writes the whole file once.
    if (!create && ::access(file.c_str(), F_OK) != 0) return false;
    std::string error;
    const bool ok = SaveFileContents(file, ReadAll(file) + text, &error);
    return Written(file, ok, error, "The audit file could not be written:");
}

// strchr also finds the terminating zero of the list, so a zero byte in the text separates words
// too. With "=" and ":" among the delimiters, "R1=50" and "R1 50" give the same two words.
bool Delimiter(char c) { return std::strchr(" \t\r\n=:,()", c) != nullptr; }

// Cuts the line at its first "*" or ";", wherever that stands. A line that starts with one becomes
// empty and gives no tokens, so callers skip it without a test of their own.
std::string Uncommented(const std::string& line) {
    const size_t end = line.find_first_of("*;");
    return end == std::string::npos ? line : line.substr(0, end);
}

// Runs of delimiters produce no empty words. Callers rely on this when they look at the first
// character of a token without checking its length.
std::vector<std::string> Tokens(const std::string& text) {
    std::vector<std::string> out;
    std::string t;
    for (char c : text) {
        if (Delimiter(c)) {
            if (!t.empty()) out.push_back(t), t.clear();
        } else {
            t += c;
        }
    }
    if (!t.empty()) out.push_back(t);
    return out;
}

bool Same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }
// Judges by the first character alone: "2POR" and "-j" count as numbers, "+5" does not.
bool Number(const std::string& t) {
    return !t.empty() && (std::isdigit(static_cast<unsigned char>(t[0])) || t[0] == '.' || t[0] == '-');
}

// "R1 50 Z2 25 10" becomes "R1=50 Z2=25+j10".
void Terminations(const std::vector<std::string>& t, size_t from, size_t to, std::string* out) {
    // The bound `to` is exclusive, and a name in the last place is skipped for want of a value. A
    // value that is a word is taken as the name of an impedance, so "Z1 LOAD" becomes
    // "Z1=Imp(LOAD)". A negative second number keeps its sign after the j: "Z1 25 -10" gives
    // "Z1=25+j-10". Results are added to *out, so two calls can build one list.
    for (size_t i = from; i + 1 < to; ++i) {
        const std::string& k = t[i];
        if (k.size() != 2 || !std::strchr("RrZz", k[0]) || !std::isdigit(static_cast<unsigned char>(k[1]))) continue;
        std::string term = k + "=";
        const std::string& v = t[i + 1];
        if (Number(v)) {
            term += v;
            ++i;
            if (i + 1 < to && Number(t[i + 1])) term += "+j" + t[++i];
        } else {
            term += "Imp(" + v + ")";
            ++i;
        }
        if (!out->empty()) *out += " ";
        *out += term;
    }
}

// A pattern holding "%d" must hold exactly two of them, followed by the "%s"; one without them
// takes the name alone. The strstr test picks the matching argument list, as a mismatch would make
// snprintf read an int as a pointer. Text beyond 599 characters is cut.
std::string Fill(const char* pattern, const std::string& name, int i = 0, int j = 0) {
    char text[600];
    if (std::strstr(pattern, "%d"))
        std::snprintf(text, sizeof text, pattern, i, j, name.c_str());
    else
        std::snprintf(text, sizeof text, pattern, name.c_str());
    return text;
}

void Pairs(std::vector<std::string>* out, const char* const* patterns, int count, int n, const std::string& name,
           size_t limit) {
    // The limit is looked at between pairs, not between patterns, so the list can pass it by count
    // - 1 entries; PrintRequestResponses trims the rest. Stopping here matters because the list
    // grows with the square of n: 100 ports with two patterns would make 20000 strings.
    for (int a = 1; a <= n && out->size() < limit; ++a)
        for (int b = 1; b <= n && out->size() < limit; ++b) {
            // Two ports go column first (S11, S21, S12, S22), more row first.
            const int i = n == 2 ? b : a, j = n == 2 ? a : b;
            for (int p = 0; p < count; ++p) out->push_back(Fill(patterns[p], name, i, j));
        }
}

const char* const kSPair[] = {"Mag(S%d%d(CKT=%s))", "Ang(S%d%d(CKT=%s))"};
const char* const kImmittances[] = {"Mag(YMS(CKT=%s))", "Ang(YMS(CKT=%s))", "Mag(YML(CKT=%s))",  "Ang(YML(CKT=%s))",
                                    "Mag(ZMS(CKT=%s))", "Ang(ZMS(CKT=%s))", "Mag(ZML(CKT=%s))",  "Ang(ZML(CKT=%s))",
                                    "Mag(ZIN(CKT=%s))", "Ang(ZIN(CKT=%s))", "Mag(ZOUT(CKT=%s))", "Ang(ZOUT(CKT=%s))",
                                    "Mag(YIN(CKT=%s))", "Ang(YIN(CKT=%s))", "Mag(YOUT(CKT=%s))", "Ang(YOUT(CKT=%s))"};

// Takes no limit, unlike Pairs: the lists passed in are short and fixed, and the caller cuts the
// result to size at its end.
void Each(std::vector<std::string>* out, std::initializer_list<const char*> patterns, const std::string& name) {
    for (const char* p : patterns) out->push_back(Fill(p, name));
}

// A value as the table writes it, right-aligned in 24 characters: in the cell format of its
// column, or, for a trace value whose formatted magnitude reaches 1e7, in scientific form.
std::string Cell(double v, const UnitFormat& f, bool trace) {
    std::string text = FormatTableValue(v, f);
    // The padding of the formatted text is removed before it is aligned again to 24. The 1e7 test
    // below reads this text and not v, so it judges the number as the reader would see it, after
    // the column's format. The width is a minimum: a longer text is not cut and shifts the rest of
    // its row.
    const size_t a = text.find_first_not_of(' '), b = text.find_last_not_of(' ');
    text = a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
    char out[64];
    if (trace && ValidDataPoint(v) == 0 && std::fabs(std::atof(text.c_str())) >= 1e7)
        std::snprintf(out, sizeof out, "%24.3e", v);
    else
        std::snprintf(out, sizeof out, "%24s", text.c_str());
    return out;
}

// The cell format of a print-request column: six wide, three places, the column's own prefix.
UnitFormat ColumnUnits(const TraceVector* t, int unit, bool x) {
    return UnitFormat{6, 3, 0, ChooseColumnPrefix(t, unit, x), unit};
}

std::string UnitsTitle(const UnitFormat& f) {
    if (f.unit == 0) return "";
    return std::string("(") + GetUnitPrefixText(f.prefix) + GetUnitTypeText(f.unit) + ")";
}

}  // namespace

// Builds the table as text: a ruled head with the request's settings, a line of titles, a line of
// units, then a row for each point. Every column is 24 characters, the sweep variable first, so
// the rules are 24 * (c + 1) wide but at least 92: two traces need 72 and get 92, three get 96.
std::string PrintRequestTable(const GraphReport* r, const PrintRequest& q) {
    const int c = r->traceCount;
    const size_t w = std::max<size_t>(92, size_t(24 * (c + 1)));
    std::string t = std::string(w, '=') + "\n" + std::string(w, '-') + "\n";
    if (!q.terminations.empty()) t += q.terminations + "\n";
    // Kinds 9 and 10 are the ones ParsePrintRequest sets for "GD". The perturbation is printed
    // when it differs from 0.001, so a request that spells out "PERT 0.001" gets no such line.
    if (q.kind >= 9 && q.perturbation != 0.001) {
        char pert[64];
        std::snprintf(pert, sizeof pert, "PERT: %G\n", q.perturbation);
        t += pert;
    }
    t += "\n";
    // The first trace supplies the sweep values and the number of rows for the whole table. Other
    // traces are matched to it by index, not by sweep value, and without a first trace the table
    // ends after its headings.
    const TraceVector* first = c > 0 ? r->traces[0] : nullptr;
    // formats[0] belongs to the sweep column and formats[k + 1] to trace k. An entry is added even
    // for a null trace, which keeps this offset true for the unit titles and the cells below.
    std::vector<UnitFormat> formats;
    formats.push_back(ColumnUnits(first, r->axes[0] ? r->axes[0]->format.unit : 0, true));
    for (int k = 0; k < c; ++k)
        formats.push_back(ColumnUnits(r->traces[k], r->traces[k] ? r->traces[k]->unitCode : 0, false));
    char col[128];
    std::string x = r->axes[0] ? r->axes[0]->title : "";
    if (strncasecmp(x.c_str(), "FREQ", 4) == 0) x = "Freq";
    std::snprintf(col, sizeof col, "%24s", x.c_str());
    t += col;
    for (int k = 0; k < c; ++k) {
        std::string name = r->traces[k] ? r->traces[k]->name : "";
        // The terminations are said once above the table, not in every title.
        if (!q.terminations.empty())
            if (const size_t at = name.find(q.terminations); at != std::string::npos && at > 0) {
                // Removes the separator in front along with the terminations. For
                // "GD21(CKT=A,R1=50)" and "R1=50", at is 11 and the comma is at 10, so six
                // characters go and "GD21(CKT=A)" remains. Without a separator the erasure starts
                // at the terminations themselves.
                const size_t from = name.find_last_of(", ", at - 1);
                name.erase(from == std::string::npos ? at : from,
                           at + q.terminations.size() - (from == std::string::npos ? at : from));
            }
        std::snprintf(col, sizeof col, "%24s", name.c_str());
        t += col;
    }
    t += "\n";
    for (const UnitFormat& f : formats) {
        std::snprintf(col, sizeof col, "%24s", UnitsTitle(f).c_str());
        t += col;
    }
    t += "\n" + std::string(w, '-') + "\n";
    for (int i = 0; first && i < first->pointCount; ++i) {
        t += Cell(first->xValues ? first->xValues[i] : 0.0, formats[0], false);
        for (int k = 0; k < c; ++k) {
            const TraceVector* tr = r->traces[k];
            // A trace that is null, has no values or ends before the first one gets 24 blanks, so
            // that the columns to its right stay in line.
            t += tr && tr->yValues && i < tr->pointCount ? Cell(tr->yValues[i], formats[size_t(k) + 1], true)
                                                         : std::string(24, ' ');
        }
        t += "\n";
    }
    return t;
}

std::string AuditFileName(const std::string& circuit) {
    const size_t slash = circuit.find_last_of("/\\");
    // A dot counts as the start of an extension only after the last slash: "a/amp.ckt" gives
    // "a/amp.aud", while "dir.1/amp" keeps its folder name and gives "dir.1/amp.aud".
    const size_t dot = circuit.find_last_of('.');
    const std::string base =
        dot != std::string::npos && (slash == std::string::npos || dot > slash) ? circuit.substr(0, dot) : circuit;
    return base + ".aud";
}

// Starts the audit file afresh: the stamp replaces the earlier contents instead of being added to
// them. A circuit without a name of its own gets no file, and the later appends that do not create
// one then leave it absent.
void WriteAuditStamp() {
    if (S().CircuitFileName.empty() || S().CircuitFileName == kUntitled) return;
    const std::time_t now = std::time(nullptr);
    char date[16] = "", time[16] = "";
    std::strftime(date, sizeof date, "%m/%d/%y", std::localtime(&now));
    std::strftime(time, sizeof time, "%H:%M:%S", std::localtime(&now));
    const char* name = GetSimulatorName();
    const std::string stamp = std::string(name ? name : "") + std::string(14, ' ') + date + "       " + time + "\n\n";
    const std::string file = AuditFileName(S().CircuitFileName);
    std::string error;
    g_auditTold.clear();  // a circuit opened anew hears of its audit file anew
    g_auditKept.clear();
    if (!Claimed(file)) return;
    Written(file, SaveFileContents(file, stamp, &error), error, "The audit file could not be started:");
}

std::string AuditNotice(const char* eol) {
    const char* name = GetSimulatorName();
    return std::string(eol) + "Written by " + (name && *name ? name : "Brevinor") + "." + eol +
           "TOLVEX CORPORATION. All rights reserved.";
}

// Adds the notice at the end of what the file already holds. An empty path means the circuit's own
// audit file; a file that does not exist is passed over in silence, as there is nothing to sign.
void WriteAuditHeader(const std::string& path, bool crlf) {
    const std::string file = path.empty() ? AuditFileName(S().CircuitFileName) : path;
    if (file.empty() || ::access(file.c_str(), F_OK) != 0) return;
    std::string error;
    Written(file, SaveFileContents(file, ReadAll(file) + AuditNotice(crlf ? "\r\n" : "\n"), &error), error,
            "The file could not be written:");
}

std::string AuditTableText(HWND grid, const char* date, const char* time) {
    const GraphReport* r = TableReportOf(grid);
    if (!r) return "";
    return TableBanner("\n", date, time) + TableText(r, -1, -1, -1, -1, "\n", true);
}

int AppendTableWindowsToAudit() {
    const std::vector<HWND> tables = ReportWindows(kKindTable);
    if (tables.empty()) return 1;
    // The time is taken once, so all tables of this append carry the same date and hour. Their
    // texts are gathered into one string first, which rewrites the audit file once instead of once
    // for each table.
    const std::time_t now = std::time(nullptr);
    char date[16] = "", time[16] = "";
    std::strftime(date, sizeof date, "%m/%d/%y", std::localtime(&now));
    std::strftime(time, sizeof time, "%H:%M:%S", std::localtime(&now));
    BeginBusyCursor();
    std::string out;
    for (HWND frame : tables) out += AuditTableText(TableGridOf(frame), date, time) + "\n\n";
    EndBusyCursor();
    return AppendToAudit(out, true) ? 1 : 0;
}

// Passing false for create means a message is dropped when the circuit has no audit file yet.
void AppendAuditMessage(const std::string& text) { AppendToAudit("\n" + text + "\n\n", false); }

// Reads "PRI", an optional "PLO", the circuit's name, and then the rest in free order. The result
// is built in a local and copied at the end, so *out is untouched when the line is refused. A line
// that names no known kind is still accepted; its caller then finds no responses for it.
bool ParsePrintRequest(const std::string& line, PrintRequest* out) {
    const std::vector<std::string> t = Tokens(Uncommented(line));
    size_t i = 0;
    if (t.empty() || !Same(t[0], "PRI")) return false;
    ++i;
    if (i < t.size() && Same(t[i], "PLO")) ++i;
    if (i >= t.size()) return false;
    PrintRequest q;
    q.circuit = t[i++];
    const size_t body = i;
    static const char* const kKinds[] = {"S", "SdB", "S2", "S4", "SK", "Y", "Z", "VG"};
    size_t at = t.size();
    // The order of the table decides, not the order on the line: "PRI A Z S" is kind 1, because S
    // is looked for before Z. The kind is the table position plus one, and the cases of
    // PrintRequestResponses depend on that numbering.
    for (int k = 0; k < 8 && !q.kind; ++k)
        for (size_t j = body; j < t.size(); ++j)
            if (Same(t[j], kKinds[k])) {
                q.kind = k + 1;
                at = j;
                break;
            }
    // When no kind was found, at is the number of tokens and after lies one past it, so each use
    // of after is guarded by a comparison with the size.
    size_t after = at + 1;
    if (q.kind == 1 && after < t.size() && strncasecmp(t[after].c_str(), "GD", 2) == 0) {
        q.kind = 9;
        // A bare "GD" stands for "GD21"; a longer word such as "GD12" is kept as written, since it
        // becomes the name of the delay response.
        q.delay = t[after].size() == 2 ? t[after] + "21" : t[after];
        ++after;
    } else if (q.kind == 8 && after < t.size() && Same(t[after], "GD")) {
        q.kind = 10;
        ++after;
    }
    // Terminations may stand on both sides of the kind. "PRI AMP R1 50 S R2 75" has its kind at
    // token 4, so tokens 2 to 3 give "R1=50" and tokens 5 to 6 add "R2=75". The kind and its "GD"
    // word are left out of both ranges.
    Terminations(t, body, std::min(at, t.size()), &q.terminations);
    if (after < t.size()) Terminations(t, after, t.size(), &q.terminations);
    for (size_t j = body; j + 1 < t.size(); ++j)
        if (Same(t[j], "PERT") && Number(t[j + 1])) q.perturbation = std::atof(t[j + 1].c_str());
    *out = q;
    return true;
}

namespace {

// Where the value of `name`'s definition begins on a line ("TWO: 2POR 1 2"), or npos.
size_t DefinitionValue(const std::string& line, const std::string& name) {
    for (size_t at = line.find(name); at != std::string::npos; at = line.find(name, at + 1)) {
        // The name must stand as a whole word and be followed by a colon, with blanks allowed
        // between. For "TWO", a line with "XTWO:" is passed over at the X, and "TWO: 2POR 1 2"
        // gives 5, the place of the "2". Case matters in this search.
        if (at > 0 && !Delimiter(line[at - 1])) continue;
        size_t k = at + name.size();
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
        if (k >= line.size() || line[k] != ':') continue;
        ++k;
        while (k < line.size() && (line[k] == ' ' || line[k] == '\t')) ++k;
        return k;
    }
    return std::string::npos;
}

// The count at *k as atoi reads it, but a count past any a circuit can have stays at the
// largest int; *k moves past the word that holds it ("2POR").
int CountAt(const std::string& line, size_t* k) {
    // For "2POR 1 2" the result is 2 and *k ends at the blank after "POR", ready for the node
    // list. Holding v at INT_MAX after each digit keeps both the multiplication and the final
    // negation in range. A word without leading digits counts as 0.
    size_t d = *k;
    const bool negative = d < line.size() && line[d] == '-';
    if (d < line.size() && (line[d] == '-' || line[d] == '+')) ++d;
    long long v = 0;
    for (; d < line.size() && std::isdigit(static_cast<unsigned char>(line[d])); ++d)
        v = std::min<long long>(v * 10 + (line[d] - '0'), INT_MAX);
    while (d < line.size() && !Delimiter(line[d])) ++d;
    *k = d;
    return negative ? -int(v) : int(v);
}

// Adds the node numbers of a text; false when a word that is no number ends them.
bool CountNodes(const std::string& text, int* listed) {
    // The numbers before a word that ends the list stay counted in *listed. An empty text lists
    // nothing and returns true, so the node list may begin on a continuation line.
    for (const std::string& w : Tokens(text)) {
        if (!std::isdigit(static_cast<unsigned char>(w[0]))) return false;
        ++*listed;
    }
    return true;
}

}  // namespace

// Finds the first definition of the circuit and reports the count it declares beside the nodes it
// really lists; the two are kept apart so that LoadAuditReports can refuse a mismatch. "AMP: 3POR
// 1 2" followed by "+ 3" gives 3 and 3. A name without a definition leaves both as CircuitPorts
// sets them up.
CircuitPorts CircuitPortsOf(const std::string& text, const std::string& name) {
    CircuitPorts ports;
    bool defined = false;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = Uncommented(text.substr(pos, end - pos));
        pos = end + 1;
        if (defined) {
            // A long port line goes on after a "+".
            const size_t plus = line.find_first_not_of(" \t");
            // A blank line, a comment line or one without "+" closes the definition, and so does a
            // word that is no number.
            if (plus == std::string::npos || line[plus] != '+' || !CountNodes(line.substr(plus + 1), &ports.listed))
                break;
            continue;
        }
        const std::vector<std::string> t = Tokens(line);
        // This test comes before the search for the definition, so that text in the output block
        // is not mistaken for one.
        if (!t.empty() && Same(t[0], "OUT")) break;
        size_t k = DefinitionValue(line, name);
        if (k == std::string::npos) continue;
        defined = true;
        ports.declared = CountAt(line, &k);
        if (!CountNodes(line.substr(k), &ports.listed)) break;
    }
    return ports;
}

int CircuitPortCount(const std::string& text, const std::string& name) {
    const CircuitPorts p = CircuitPortsOf(text, name);
    // The smaller count is used so that no port is asked for without a node: "3POR 1 2" gives 2. A
    // negative declared count becomes 0, for which no kind has responses.
    return std::max(0, std::min(p.declared, p.listed));
}

// Turns a request into response names in the order of the table's columns. A kind that does not
// suit the number of ports gives an empty list, not an error. Two ports with kind 1 give four
// S-parameters in two forms each plus dB(S21), nine names in all.
std::vector<std::string> PrintRequestResponses(const PrintRequest& q, int n, size_t limit) {
    std::vector<std::string> out;
    const std::string& N = q.circuit;
    switch (q.kind) {
    case 1:
        if (n == 1) {
            Each(&out,
                 {"Mag(RHO1(CKT=%s))", "Ang(RHO1(CKT=%s))", "VSWR1(CKT=%s)", "dB(RTL1(CKT=%s))", "Re(Z11(CKT=%s))",
                  "Im(Z11(CKT=%s))", "Re(Y11(CKT=%s))", "Im(Y11(CKT=%s))"},
                 N);
        } else if (n >= 2) {
            Pairs(&out, kSPair, 2, n, N, limit);
            if (n == 2) out.push_back(Fill("dB(S21(CKT=%s))", N));
        }
        break;
    case 2: {
        const char* const dB[] = {"dB(S%d%d(CKT=%s))"};
        if (n >= 2) Pairs(&out, dB, 1, n, N, limit);
        break;
    }
    case 3:
        if (n != 2) break;
        Each(&out,
             {"Mag(KCSO(CKT=%s))", "Ang(KCSO(CKT=%s))", "KCSR(CKT=%s)", "Mag(KCLO(CKT=%s))", "Ang(KCLO(CKT=%s))",
              "KCLR(CKT=%s)", "GMAX(CKT=%s)", "UPG(CKT=%s)", "GFMN(CKT=%s)", "GA(CKT=%s)", "GP(CKT=%s)", "GT(CKT=%s)"},
             N);
        for (const char* p : kImmittances) out.push_back(Fill(p, N));
        Each(&out, {"MSG(CKT=%s)", "K(CKT=%s)", "SGN(BI(CKT=%s))"}, N);
        break;
    case 4:
        if (n != 2) break;
        Each(&out,
             {"K(CKT=%s)", "SGN(BI(CKT=%s))", "dB(GMAX(CKT=%s))", "dB(UPG(CKT=%s))", "dB(GFMN(CKT=%s))",
              "dB(GA(CKT=%s))", "dB(GP(CKT=%s))", "dB(GT(CKT=%s))"},
             N);
        for (const char* p : kImmittances) out.push_back(Fill(p, N));
        Each(&out, {"dB(MSG(CKT=%s))", "Mag(GMS(CKT=%s))", "Ang(GMS(CKT=%s))", "Mag(GML(CKT=%s))", "Ang(GML(CKT=%s))"},
             N);
        break;
    case 5:
        if (n != 2) break;
        Pairs(&out, kSPair, 2, n, N, limit);
        Each(&out, {"dB(S21(CKT=%s))", "K(CKT=%s)", "SGN(BI(CKT=%s))"}, N);
        break;
    case 6:
    case 7: {
        const bool y = q.kind == 6;
        const char* const all[] = {
            y ? "Re(Y%d%d(CKT=%s))" : "Re(Z%d%d(CKT=%s))", y ? "Im(Y%d%d(CKT=%s))" : "Im(Z%d%d(CKT=%s))",
            y ? "Mag(Y%d%d(CKT=%s))" : "Mag(Z%d%d(CKT=%s))", y ? "Ang(Y%d%d(CKT=%s))" : "Ang(Z%d%d(CKT=%s))"};
        // A single port gets all four forms. With more ports, all + 2 skips the real and imaginary
        // parts and leaves magnitude and angle, two names a pair.
        if (n == 1)
            for (const char* p : all) out.push_back(Fill(p, N, 1, 1));
        else if (n >= 2)
            Pairs(&out, all + 2, 2, n, N, limit);
        break;
    }
    case 8:
        if (n == 2)
            Each(&out,
                 {"dB(VGSL(CKT=%s))", "Ang(VGSL(CKT=%s))", "dB(VGIN(CKT=%s))", "Ang(VGIN(CKT=%s))", "dB(VGIO(CKT=%s))",
                  "Ang(VGIO(CKT=%s))"},
                 N);
        break;
    case 9:
        if (n < 2) break;
        Pairs(&out, kSPair, 2, n, N, limit);
        out.push_back(q.delay + "(CKT=" + N + ")");
        break;
    case 10:
        if (n == 2)
            Each(&out,
                 {"dB(VGSL(CKT=%s))", "GD21(CKT=%s)", "dB(VGIN(CKT=%s))", "GD21(CKT=%s)", "dB(VGIO(CKT=%s))",
                  "GD21(CKT=%s,R1=50.0,R2=50.0)"},
                 N);
        break;
    default: break;
    }
    // The final cut covers the fixed lists, which ignore the limit, and the last pair that may
    // have passed it.
    if (out.size() > limit) out.resize(limit);
    return out;
}

bool EngineResponseOf(const std::string& e, ResponseSpec* out) {
    static const struct {
        const char* name;
        const char* function;
    } kFunctions[] = {{"Mag", "Mag"}, {"Ang", "Deg"}, {"dB", "dB"}, {"Re", "Real"}, {"Im", "Imag"}};
    const size_t open = e.find('(');
    if (open == std::string::npos || open == 0) return false;
    std::string function = "None", inner = e;
    // When the first bracket is already the one of "(CKT=", there is no outer function:
    // "VSWR1(CKT=A)" becomes response "VSWR1" with "None". "Mag(S11(CKT=A))" has its first bracket
    // at 3 and "(CKT=" at 7, giving "S11" with "Mag". The circuit's name is dropped here, which is
    // why LoadAuditReports checks the system of the traces it gets back.
    if (const size_t ckt = e.find("(CKT="); ckt != open) {
        function.clear();
        for (const auto& f : kFunctions)
            if (e.compare(0, open, f.name) == 0) function = f.function;
        if (function.empty()) return false;
        inner = e.substr(open + 1);
    }
    const size_t end = inner.find("(CKT=");
    if (end == std::string::npos || end == 0) return false;
    *out = ResponseSpec{inner.substr(0, end), function, "1"};
    return true;
}

namespace {

// The engine's first source and its sweep variable, as the report dialog starts with them.
ReportSelection RequestSelection(const std::vector<std::string>& responses) {
    ReportSelection s;
    s.domain = "Sweep";
    s.output = "Data Table";
    if (SysStringList* sources = SysGetSources()) {
        if (sources->count > 0) s.source = sources->items[0];
        SysFreeList(sources);
    }
    if (SysStringList* sweeps = SysGetFirstSweep(s.source.c_str(), s.domain.c_str())) {
        if (sweeps->count > 0) s.sweep1 = sweeps->items[0];
        SysFreeList(sweeps);
    }
    for (const std::string& e : responses) {
        ResponseSpec spec;
        // A name that cannot be translated still takes a place, as an empty response, so that
        // index i means the same response here and in the list of names.
        s.responses.push_back(EngineResponseOf(e, &spec) ? spec : ResponseSpec{});
    }
    return s;
}

// A print request, or the rest of it, refused.
void OutputFileError(const std::string& what) {
    MessageBox(S().FrameWindow, ("Invalid command: " + what).c_str(), "Output File Error", MB_OK | MB_ICONSTOP);
}

std::string Trimmed(const std::string& s) {
    const size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

int LoadAuditReports() {
    // The circuit is read from disk, not from the editor, so the caller must have saved it. The
    // dialog does so before its run.
    const std::string text = ReadAll(S().CircuitFileName);
    if (text.empty()) return 0;
    std::vector<std::string> lines;
    bool inBlock = false, anyRequest = false;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        pos = end + 1;
        const std::vector<std::string> t = Tokens(Uncommented(line));
        if (!inBlock) {
            // The "OUT" line opens the block and is not collected itself. Reading stops at the
            // first "END" after it, so a later output block is not looked at.
            inBlock = !t.empty() && Same(t[0], "OUT");
            continue;
        }
        if (!t.empty() && Same(t[0], "END")) break;
        lines.push_back(line);
        anyRequest = anyRequest || (!t.empty() && Same(t[0], "PRI"));
    }
    // Without a print request nothing is appended, and the audit file is not created either.
    if (!anyRequest) return 0;
    std::string out;
    BeginBusyCursor();
    for (const std::string& line : lines) {
        PrintRequest q;
        if (!ParsePrintRequest(line, &q)) continue;
        const CircuitPorts ports = CircuitPortsOf(text, q.circuit);
        if (ports.declared > ports.listed) {
            // The engine reads as many port nodes as the count says: without them there is
            // nothing to ask it for.
            OutputFileError(Trimmed(Uncommented(line)) + "\n\nCircuit " + q.circuit + " declares " +
                            std::to_string(ports.declared) + " ports; its definition lists " +
                            std::to_string(ports.listed) + " port nodes.");
            // A refused request leaves the same blank lines as one that was printed, and the loop
            // goes on to the next.
            out += "\n\n\n";
            continue;
        }
        // One more than a report holds, to know whether the request asks for more.
        const std::vector<std::string> responses =
            PrintRequestResponses(q, CircuitPortCount(text, q.circuit), GRAPH_MAX_TRACES + 1);
        bool refused = false;
        auto* r = static_cast<GraphReport*>(GetMem(sizeof(GraphReport)));
        // Running out of memory ends the loop but not the function: the tables finished so far are
        // still appended, and the busy cursor is taken back.
        if (!r) break;
        InitializeGraphicsStructure(r, 1);
        r->reportKind = ReportKindOfDomain("Sweep");
        SetPlotType(r, kPlotTable);
        const ReportSelection selection = RequestSelection(responses);
        FillResponses(r, selection);
        for (size_t i = 0; i < responses.size() && i < GRAPH_MAX_TRACES; ++i) {
            ReportResponse& resp = r->responses[i];
            // Remembers how many traces there were before this response, so that the traces it
            // adds can be checked and, if refused, taken back without touching those of earlier
            // responses.
            const int t0 = r->traceCount;
            bool ok = !selection.responses[i].response.empty() && BuildResponseTraces(r, 99, int(i));
            // The response must be the named circuit's: traces of another system are not its values.
            for (int k = t0; ok && k < r->traceCount; ++k)
                ok = !r->traces[k] || !r->traces[k]->systemText[0] ||
                     strcasecmp(r->traces[k]->systemText, q.circuit.c_str()) == 0;
            if (!ok) {
                // Undoes the failed response: its traces are freed and their slots cleared, so
                // that FreeReport does not meet them again. This and all later responses are
                // emptied, while the earlier ones stay and are still printed.
                for (int k = t0; k < r->traceCount; ++k) FreeSingleTraceVector(r->traces[k]), r->traces[k] = nullptr;
                r->traceCount = std::min(r->traceCount, t0);
                OutputFileError(responses[i]);
                for (size_t j = i; j < responses.size() && j < GRAPH_MAX_TRACES; ++j)
                    r->responses[j] = ReportResponse{};
                // Keeps the message about too many responses from following this one, since the
                // rest of the request has already been given up.
                refused = true;
                break;
            }
            resp.words[0] = 1;
            ++r->responseCount;
        }
        if (!refused && responses.size() > GRAPH_MAX_TRACES)
            OutputFileError(responses[GRAPH_MAX_TRACES] + "\n\nA table holds " + std::to_string(GRAPH_MAX_TRACES) +
                            " responses; the rest of the request is left out.");
        if (r->traceCount > 0) out += PrintRequestTable(r, q);
        FreeReport(r);
        out += "\n\n\n";
    }
    EndBusyCursor();
    // All tables go out in a single append, which creates the audit file when there is none.
    return AppendToAudit(out, true) ? 1 : 0;
}

}  // namespace jq
