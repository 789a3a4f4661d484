// The protocol's numbers have one name each, the kit's: the table is read as it stands, and the
// product's sources are searched for a number of it defined under another name or written bare
// where a message, a notice code or a sender id is sent or taken.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "plugkit/plugnotify.h"

namespace fs = std::filesystem;

namespace {

struct Row {
    std::string kind;
    long number;
    std::string name;
};

// A row is read as kind, decimal number, name and quoted argument, so a PLUG_NOTICE row with 202
// and PN_SAVED gives NOTICE, 202 and PN_SAVED. A file that cannot be opened gives no rows, which
// the caller has to check.
std::vector<Row> ReadTable() {
    std::ifstream in(std::string(BRV_TEST_SOURCE_DIR) + "/include/plugkit/plugmsg.def");
    std::vector<Row> rows;
    const std::regex row(
        R"(^PLUG_(SENDER|NOTICE|MESSAGE|COMMAND|PLATFORM|PLATFORM_COMMAND)\((\d+), (\w+), "[^"]*"\)\s*$)");
    std::string line;
    while (std::getline(in, line)) {
        std::smatch m;
        if (line.rfind("PLUG_", 0) != 0) continue;
        // A malformed row fails the test yet reading goes on, so one run names all of them. The
        // match is left empty then, and the next line keeps the row out.
        EXPECT_TRUE(std::regex_match(line, m, row)) << "a row the table's readers do not take: " << line;
        if (!m.empty()) rows.push_back({m[1], std::stol(m[2]), m[3]});
    }
    return rows;
}

// The family a number is looked up in: senders, notice codes, or the window messages (the
// kit's and the platform's, which share one space).
std::string Family(const std::string& kind) {
    return kind == "PLATFORM" ? "MESSAGE" : kind == "PLATFORM_COMMAND" ? "COMMAND" : kind;
}

struct Finding {
    std::string where;
    std::string what;
};

// Looks for the table's numbers written bare or defined under another name. Scan picks the files,
// ScanFile cuts them into lines, Match tries its patterns on a line, and Report keeps a match only
// if the table knows the number in that family. Since each line is looked at alone, a call whose
// number stands on the following line is not seen. Findings add up over calls of Scan, so use one
// Scanner for one result.
class Scanner {
public:
    explicit Scanner(const std::vector<Row>& rows) {
        for (const Row& r : rows) names_[Family(r.kind)][r.number] = r.name;
    }

    std::vector<Finding> Scan(const fs::path& root, const std::vector<std::string>& folders) {
        for (const std::string& f : folders) {
            if (!fs::exists(root / f)) continue;
            for (const auto& e : fs::recursive_directory_iterator(root / f)) {
                const std::string p = e.path().generic_string();
                const std::string ext = e.path().extension().string();
                if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h" && ext != ".c")) continue;
                // Test sources spell the numbers out, as the tests below do, so they would be
                // reported. The whole path is searched, so root itself must not lie under a folder
                // of either name.
                if (p.find("/tests/") != std::string::npos || p.find("/testing/") != std::string::npos) continue;
                ScanFile(e.path(), fs::relative(e.path(), root).generic_string());
            }
        }
        return findings_;
    }

private:
    const std::string* Name(const std::string& family, const std::string& literal) const {
        // Base 0 lets the prefix decide: 0xCA and 202 are both 202, and a leading zero means
        // octal.
        const long n = std::stol(literal, nullptr, 0);
        auto f = names_.find(family);
        if (f == names_.end()) return nullptr;
        auto it = f->second.find(n);
        return it == f->second.end() ? nullptr : &it->second;
    }

    // A number the family does not hold is dropped silently, which is what lets the patterns in
    // Match be broad.
    void Report(const std::string& where, const std::string& family, const std::string& literal,
                const std::string& how) {
        if (const std::string* name = Name(family, literal))
            findings_.push_back({where, how + " " + literal + ", which the kit names " + *name});
    }
    // A constant of no stated kind: a message's number, or else a command's.
    void ReportConstant(const std::string& where, const std::string& literal, const std::string& how) {
        // 25602 is not among the messages, for example, so it is looked up as a command and found
        // as ID_SHELL_CLOSE.
        Report(where, Name("MESSAGE", literal) ? "MESSAGE" : "COMMAND", literal, how);
    }

    // Every number of the table has three digits or more, or is written in hex.
    static bool HasNumber(const std::string& line) {
        if (line.find("0x") != std::string::npos) return true;
        int run = 0;
        // The run grows with each digit and falls back to 0 at anything else: "12a345" counts 1,
        // 2, 0, 1, 2, 3 and passes. The cast is needed because isdigit is undefined for negative
        // char values.
        for (char c : line)
            if ((run = std::isdigit(static_cast<unsigned char>(c)) ? run + 1 : 0) == 3) return true;
        return false;
    }

    void ScanFile(const fs::path& path, const std::string& shown) {
        std::ifstream in(path);
        std::string line;
        int number = 0;
        std::ostringstream whole;
        whole << in.rdbuf();
        const std::string text = whole.str();
        // Asked of the whole text before any line is matched, because the record's name may stand
        // below a case label it bears on.
        const bool notices = text.find("PluginNotify") != std::string::npos;
        std::istringstream lines(text);
        while (std::getline(lines, line)) {
            // Counted before lines are skipped, so the number reported is the line's place in the
            // file.
            ++number;
            if (auto c = line.find("//"); c != std::string::npos) line.erase(c);
            if (!HasNumber(line)) continue;
            const std::string where = shown + ":" + std::to_string(number);
            Match(line, where, notices);
        }
    }

    void Each(const std::string& line, const std::regex& re, const std::function<void(const std::smatch&)>& f) {
        // The matches point into line, so the string must outlive the call; f runs once for each
        // match that does not overlap another.
        for (auto it = std::sregex_iterator(line.begin(), line.end(), re); it != std::sregex_iterator(); ++it) f(*it);
    }

    void Match(const std::string& line, const std::string& where, bool notices) {
        // The closing word boundary takes a number whole or not at all. The patterns are static so
        // that they are compiled once, not for every line.
        static const std::string num = R"((0x[0-9A-Fa-f]+|\d+)\b)";
        // A private name given to one of the numbers.
        static const std::regex definition(
            R"(\b(WM_\w+|VM_\w+|PN_\w+|\w*SENDER_\w+|kSender\w*|kMsg\w*|PANEKIT_MSG_\w+|\w*ID_\w+)\s*=\s*)" + num);
        static const std::regex constant(R"(constexpr\s+(?:plat::)?UINT\s+(k\w+)\s*=\s*)" + num);
        Each(line, definition, [&](const std::smatch& m) {
            const std::string name = m[1];
            // ID_ is tested first, yet a name starting with WM_ stays a message even if it holds
            // ID_. PN_MINE goes to the notices and kSenderX to the senders; VM_, kMsg and
            // PANEKIT_MSG_ names fall through to the messages.
            const std::string family = name.find("ID_") != std::string::npos && name.rfind("WM_", 0) != 0 ? "COMMAND"
                                       : name.rfind("PN_", 0) == 0                                        ? "NOTICE"
                                       : name.find("SENDER") != std::string::npos || name.rfind("kSender", 0) == 0
                                           ? "SENDER"
                                           : "MESSAGE";
            Report(where, family, m[2], name + " defines");
        });
        Each(line, constant,
             [&](const std::smatch& m) { ReportConstant(where, m[2], std::string(m[1]) + " defines"); });

        // A number written where a message is sent or taken.
        // The number as the call's first argument or as its second, after a window.
        static const std::string first = R"(\s*\(\s*)";
        // Steps over a first argument that may hold one call, such as GetMainHwnd(), and its
        // comma. A number in third place is not taken, so SendMessage(w, WM_SHELL_LOG_TEXT, 26738,
        // 0) gives no finding.
        static const std::string second = R"(\s*\(\s*[^,()]*(?:\([^()]*\))?[^,()]*,\s*)";
        static const std::string senders = R"((?:\b(?:Send|Post)\w*Message\w*|\bio_send_frame_message|\bShellMessage))";
        static const std::regex sent(senders + first + num), sentTo(senders + second + num);
        static const std::regex taken(R"(\b(?:msg|message|uMsg)\s*[!=]=\s*)" + num);
        Each(line, sent, [&](const std::smatch& m) { Report(where, "MESSAGE", m[1], "sends"); });
        Each(line, sentTo, [&](const std::smatch& m) { Report(where, "MESSAGE", m[1], "sends"); });
        Each(line, taken, [&](const std::smatch& m) { Report(where, "MESSAGE", m[1], "takes"); });

        // A command's number sent, taken from a message or given a handler.
        static const std::regex command(R"(\bWM_COMMAND\s*,\s*)" + num);
        static const std::regex commandTaken(R"(\bLOWORD\(\s*[\w.>-]+\s*\)\s*[!=]=\s*)" + num);
        static const std::regex commandMapped(R"(\bMap(?:Command|Update)\s*\(\s*)" + num);
        Each(line, command, [&](const std::smatch& m) { Report(where, "COMMAND", m[1], "sends command"); });
        Each(line, commandTaken, [&](const std::smatch& m) { Report(where, "COMMAND", m[1], "takes command"); });
        Each(line, commandMapped, [&](const std::smatch& m) { Report(where, "COMMAND", m[1], "maps command"); });

        // A notice code or a sender id written into or read from a record.
        static const std::regex code(R"((?:\bcode\s*[!=]=\s*|\.code\s*=\s*|->code\s*=\s*))" + num);
        static const std::string notifiers = R"(\b(?:NotifyProject\w*|NotifyView|notify_project))";
        static const std::regex notify(notifiers + first + num), notifyFrom(notifiers + second + num);
        // Captures the first three fields of a braced record. By the order of PluginNotify the
        // second is the sender and the third the code, so a change of that struct's order has to
        // be made here too.
        static const std::regex record(R"(PluginNotify\s*\w*\s*\{([^,{}]*),\s*([^,{}]*),\s*([^,{}]*))");
        static const std::regex sender(R"((?:\bsender\s*[!=]=\s*|\bs\s*[!=]=\s*|\.sender\s*=\s*))" + num);
        static const std::regex among(R"(Among\(\s*\w+\s*,\s*\{([^}]*)\})");
        static const std::regex literal("^\\s*" + num + "\\s*$");
        static const std::regex listed("\\b" + num);
        Each(line, code, [&](const std::smatch& m) { Report(where, "NOTICE", m[1], "compares a code with"); });
        Each(line, notify, [&](const std::smatch& m) { Report(where, "NOTICE", m[1], "notifies"); });
        Each(line, notifyFrom, [&](const std::smatch& m) { Report(where, "NOTICE", m[1], "notifies"); });
        Each(line, sender, [&](const std::smatch& m) { Report(where, "SENDER", m[1], "compares a sender with"); });
        Each(line, record, [&](const std::smatch& m) {
            std::smatch v;
            const std::string s = m[2], c = m[3];
            // A field counts only when it is nothing but a number; a name such as SENDER_SCHEMATIC
            // passes.
            if (std::regex_match(s, v, literal)) Report(where, "SENDER", v[1], "fills a record with sender");
            if (std::regex_match(c, v, literal)) Report(where, "NOTICE", v[1], "fills a record with code");
        });
        Each(line, among, [&](const std::smatch& m) {
            const std::string list = m[1];
            Each(list, listed, [&](const std::smatch& v) { Report(where, "SENDER", v[1], "accepts sender"); });
        });
        // A case label says nothing of what is switched on, so it counts as a notice code only in
        // a file that mentions PluginNotify.
        if (notices) {
            static const std::regex label(R"(\bcase\s+)" + num + R"(\s*:)");
            Each(line, label, [&](const std::smatch& m) { Report(where, "NOTICE", m[1], "handles code"); });
        }
    }

    std::map<std::string, std::map<long, std::string>> names_;
    std::vector<Finding> findings_;
};

}  // namespace

TEST(PlugMessages, EveryNumberHasOneRowAndEveryNameOneNumber) {
    const std::vector<Row> rows = ReadTable();
    // Stops here if the table was not found or barely read, since the checks below would pass on
    // no rows.
    ASSERT_GT(rows.size(), 50u);
    std::map<std::string, long> last;
    std::set<std::string> names;
    for (const Row& r : rows) {
        const std::string family = Family(r.kind);
        if (r.kind.rfind("PLATFORM", 0) != 0) {
            // Strictly rising numbers rule out both disorder and repeats: 202 after 202 fails as
            // 201 would. The platform's rows are exempt and do not move the mark.
            EXPECT_TRUE(!last.count(family) || last[family] < r.number)
                << r.name << " (" << r.number << ") is out of order or names a number twice";
            last[family] = r.number;
        }
        // One set serves all families, so a name may not recur even under another kind.
        EXPECT_TRUE(names.insert(r.name).second) << r.name << " names two numbers";
    }
}

// Samples from both enums are held against numbers written out, so that an edit of the table that
// shifts one of them is noticed. The last two come from the UINT enum, hence the unsigned
// literals.
TEST(PlugMessages, TheHeaderGivesTheTableNumbers) {
    EXPECT_EQ(SENDER_PROJECT, 100);
    EXPECT_EQ(SENDER_SHELL_PANES, 225);
    EXPECT_EQ(PN_SAVED, 202);
    EXPECT_EQ(PN_LOCK, 304);
    EXPECT_EQ(WM_EDITOR_PAGES, 333u);
    EXPECT_EQ(WM_SHELL_TEXT_COMMAND, 26736u);
}

TEST(PlugMessages, NoSourceNamesANumberAgainOrWritesItBare) {
    Scanner scanner(ReadTable());
    // Scan passes over a folder it cannot find, so a renamed one has to be renamed in this list as
    // well or its files go unchecked.
    const std::vector<Finding> found =
        scanner.Scan(fs::path(BRV_SOURCE_DIR), {"shell", "panes", "project", "frontend", "editor", "graphs", "cmdmode",
                                                "splash", "tools", "netlist", "standins"});
    std::ostringstream out;
    for (const Finding& f : found) out << f.where << ": " << f.what << "\n";
    EXPECT_TRUE(found.empty()) << out.str();
}

TEST(PlugMessages, TheScanFindsWhatItLooksFor) {
    // A tree of one file with each fault the scan reports.
    const fs::path root = fs::temp_directory_path() / ("plugkit_scan_" + std::to_string(::getpid()));
    fs::create_directories(root / "shell" / "src");
    std::ofstream(root / "shell" / "src" / "x.cpp")
        << "enum { WM_MY_STATUS = 26786, PN_MINE = 0xCA };\n"
           "constexpr UINT kLine = 26732;\n"
           "void f(PluginNotify* n) {\n"
           "    SendMessage(GetMainHwnd(), 26738, 0, 0);\n"
           "    io_send_frame_message(26786, 0, t); NotifyProject(203, 1);\n"
           "    if (n->code == 304 && n->sender == 145) return;\n"
           "    PluginNotify r{w, 105, 209, nullptr, 0, nullptr, 0, 0};\n"
           "    switch (n->code) { case 315: break; }\n"
           "    SendMessage(w, WM_SHELL_LOG_TEXT, 26738, 0);  // 26732 in a comment is no use\n"
           "    SendMessage(w, WM_COMMAND, 1004, 9998); if (LOWORD(wp) != 1136) return;\n"
           "    MapUpdate(26450, &F::OnUpdate);\n"
           "}\n"
           "constexpr UINT kClose = 25602;\n";
    Scanner scanner(ReadTable());
    const std::vector<Finding> found = scanner.Scan(root, {"shell"});
    fs::remove_all(root);
    std::vector<std::string> lines;
    for (const Finding& f : found) lines.push_back(f.where.substr(f.where.rfind(':') + 1) + " " + f.what);
    const std::vector<std::string> expected = {
        "1 WM_MY_STATUS defines 26786, which the kit names WM_SHELL_LOG_TEXT",
        "1 PN_MINE defines 0xCA, which the kit names PN_SAVED",
        "2 kLine defines 26732, which the kit names WM_SHELL_ADDLINE",
        "4 sends 26738, which the kit names WM_SHELL_COMMANDTEXT",
        "5 sends 26786, which the kit names WM_SHELL_LOG_TEXT",
        "5 notifies 203, which the kit names PN_EDITING",
        "6 compares a code with 304, which the kit names PN_LOCK",
        "6 compares a sender with 145, which the kit names SENDER_FRONT_END",
        "7 fills a record with sender 105, which the kit names SENDER_SCHEMATIC",
        "7 fills a record with code 209, which the kit names PN_MENU_HANDLE",
        "8 handles code 315, which the kit names PN_DEVICE_FRAME",
        "10 sends command 1004, which the kit names ID_FILE_SAVE_CIRCUIT",
        "10 takes command 1136, which the kit names ID_MODIFY_REPORT_ITEM",
        "11 maps command 26450, which the kit names ID_CLOSE_PROJECT",
        "13 kClose defines 25602, which the kit names ID_SHELL_CLOSE",
    };
    EXPECT_EQ(lines, expected);
}
