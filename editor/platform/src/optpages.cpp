// The pages of the Preferences dialog. Each control is bound to one of the editor's settings; OK
// runs ":set" or ":toggle" for what differs from what the page showed when it opened, Save runs
// ":writerc" for what differs from what was saved last.
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <system_error>
#include <vector>

#include "eddlg.h"
#include "edmem.h"
#include "edpath.h"
#include "edstring.h"
#include "edutil.h"
#include "optpage.h"
#include "plat/app.h"
#include "plat/app/gadgets.h"
#include "plat/paths.h"
#include "plat/registry.h"

using namespace plat;

namespace optpage {

// Builds the page objects of the Preferences dialog and turns what the user changes in them into
// editor commands. A page's constructor fills m_bindings, and Page::Init, Ok and Save later walk
// that vector in order, once m_hWnd is set. Most bindings keep two baselines taken from the editor
// in Init: shown_, moved on by Ok, and saved_, moved on by Save, so the two actions work
// independently. Commands are put together as text and sent through Run. PathPage has no bindings
// and edits its own copy of the search path instead.
std::string Format(const char* format, const std::string& value) {
    // snprintf cuts a longer result to 1023 characters and still terminates it.
    char buf[1024];
    std::snprintf(buf, sizeof buf, format, value.c_str());
    return buf;
}

std::string Format(const char* format, int value) {
    char buf[256];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

void Run(const std::string& line) { io_editor_settings().run(line.c_str()); }

namespace {

EditorSettings& Editor() { return io_editor_settings(); }

// Letter case does not count, so a value "ortho" matches "ORTHO".
bool SameText(const std::string& a, const std::string& b) { return string_cmpi(a.c_str(), b.c_str()) == 0; }

// A box in the third, indeterminate state counts as 0. The result is 0 or 1, to be compared with
// shown_ and saved_.
int Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED ? 1 : 0; }

// The message box wants a Canvas as owner, so a temporary one is made that carries nothing but the
// page's window.
void Box(HWND page, const char* caption, const char* text) {
    Canvas owner{};
    owner.window = page;
    io_message_box(&owner, caption, 1, text, 1, 1);
}

// A YES or NO setting as a check box: OK toggles it, Save writes YES or NO.
class Check : public Binding {
public:
    // var is kept as a pointer and must outlive the binding, as a literal does. ok_extra is joined
    // straight to the name and brings its own separator: ";:redraw" gives ":toggle
    // gridon;:redraw". after gets the new state, 0 or 1, on OK but not on Save.
    Check(int id, const char* var, std::string ok_extra = "", std::function<void(int)> after = nullptr)
        : id_(id), var_(var), extra_(std::move(ok_extra)), after_(std::move(after)) {}
    void Init(HWND page) override {
        // A negative flag means there is no such setting to show: the box is disabled, and active_
        // stays false so that Ok and Save pass over it.
        const int f = Editor().flag(var_);
        active_ = f >= 0;
        if (!active_) {
            EnableWindow(GetDlgItem(page, id_), FALSE);
            return;
        }
        CheckDlgButton(page, id_, f ? BST_CHECKED : BST_UNCHECKED);
        shown_ = saved_ = f;
    }
    // The command flips the setting rather than naming a state, so it relies on the editor still
    // holding shown_. Moving shown_ on first means a second OK with the same box does not flip it
    // back.
    bool Ok(HWND page) override {
        if (!active_ || Checked(page, id_) == shown_) return false;
        shown_ = Checked(page, id_);
        Run(std::string(":toggle ") + var_ + extra_);
        if (after_) after_(shown_);
        return true;
    }
    // Compared with saved_, not shown_, so Save works without an OK before it. Opened unchecked,
    // then checked and saved, it writes YES; unchecked and saved again, it writes NO.
    void Save(HWND page) override {
        if (!active_ || Checked(page, id_) == saved_) return;
        saved_ = Checked(page, id_);
        Run(std::string(":writerc ") + var_ + (saved_ ? " YES" : " NO"));
    }

private:
    int id_;
    const char* var_;
    std::string extra_;
    std::function<void(int)> after_;
    bool active_ = false;
    int shown_ = -1, saved_ = -1;
};

// A setting of a few values as radio buttons, one value each.
class Radio : public Binding {
public:
    // ids and words run in parallel: words[i] is the value of button ids[i], so words needs at
    // least as many entries. ok and save are formats with one "%s" for the word.
    Radio(std::vector<int> ids, std::vector<const char*> words, const char* var, const char* ok, const char* save)
        : ids_(std::move(ids)), words_(std::move(words)), var_(var), ok_(ok), save_(save) {}
    void Init(HWND page) override {
        // Without a value the buttons are disabled and unchecked. A value that matches no word
        // leaves shown_ and saved_ at -1, so whichever button the user then picks counts as a
        // change.
        const std::optional<std::string> v = Editor().value(var_);
        for (std::size_t i = 0; i < ids_.size(); ++i) {
            const bool on = v && SameText(*v, words_[i]);
            CheckDlgButton(page, ids_[i], on ? BST_CHECKED : BST_UNCHECKED);
            if (on) shown_ = saved_ = int(i);
            if (!v) EnableWindow(GetDlgItem(page, ids_[i]), FALSE);
        }
    }
    bool Ok(HWND page) override {
        const int c = Chosen(page);
        // -1 means no button is checked; the test also guards the index into words_ below.
        if (c < 0 || c == shown_) return false;
        shown_ = c;
        Run(Format(ok_, words_[std::size_t(c)]));
        return true;
    }
    void Save(HWND page) override {
        const int c = Chosen(page);
        if (c < 0 || c == saved_) return;
        saved_ = c;
        Run(Format(save_, words_[std::size_t(c)]));
    }

private:
    // Gives the index of the first checked button, not its control id.
    int Chosen(HWND page) const {
        for (std::size_t i = 0; i < ids_.size(); ++i)
            if (Checked(page, ids_[i])) return int(i);
        return -1;
    }
    std::vector<int> ids_;
    std::vector<const char*> words_;
    const char *var_, *ok_, *save_;
    int shown_ = -1, saved_ = -1;
};

// A whole number in a spin field, within the setting's limits.
class Spin : public Binding {
public:
    Spin(int id, const char* var, int low, int high) : id_(id), var_(var), low_(low), high_(high) {}
    void Init(HWND page) override {
        const std::optional<std::string> v = Editor().value(var_);
        double lo = low_, hi = high_;
        // The bounds are set again on failure, so nothing the call may have left in lo and hi is
        // used.
        if (!Editor().limits(var_, &lo, &hi)) lo = low_, hi = high_;
        int l = int(lo), h = int(hi);
        // The field takes pointers to int. SendDlgItemMessage returns after the message is
        // handled, so locals will do. The range goes in before the value.
        SendDlgItemMessage(page, id_, GM_SETLOWER, 0, LPARAM(&l));
        SendDlgItemMessage(page, id_, GM_SETUPPER, 0, LPARAM(&h));
        active_ = v.has_value();
        if (!active_) {
            EnableWindow(GetDlgItem(page, id_), FALSE);
            return;
        }
        // Text that is not a number becomes 0.
        int n = std::atoi(v->c_str());
        SendDlgItemMessage(page, id_, GM_SETVALUE, 0, LPARAM(&n));
        // Read back from the field instead of taken from n: if the control shows another number
        // than it was given, that alone does not count as a change by the user.
        shown_ = saved_ = Value(page);
    }
    bool Ok(HWND page) override {
        if (!active_ || Value(page) == shown_) return false;
        shown_ = Value(page);
        // The name becomes part of the format string, so it must not contain a percent sign.
        Run(Format((std::string(":set ") + var_ + " %d").c_str(), shown_));
        return true;
    }
    void Save(HWND page) override {
        if (!active_ || Value(page) == saved_) return;
        saved_ = Value(page);
        Run(Format((std::string(":writerc ") + var_ + " %d").c_str(), saved_));
    }

private:
    int Value(HWND page) const {
        // Stays 0 if the control does not answer.
        int n = 0;
        SendDlgItemMessage(page, id_, GM_GETVALUE, 0, LPARAM(&n));
        return n;
    }
    int id_;
    const char* var_;
    int low_, high_;
    bool active_ = false;
    int shown_ = 0, saved_ = 0;
};

// A choice setting as a drop-down list. OK sets the chosen word, or toggles the setting round to
// it; Save writes the entry's word for the start-up file.
struct ChoiceEntry {
    // The text in the drop-down list.
    const char* shown;
    const char* word;  // the setting's own word
    // The word for ":writerc", which may differ from word in its letters' case, as "NoLinkage" and
    // "NOLINKAGE" do.
    const char* saved;
};
class Choice : public Binding {
public:
    // With kToggle the entries must stand in the order in which the editor's ":toggle" goes round,
    // because Ok works out the number of steps from their positions. With kSet the order is free.
    enum Mode { kSet, kToggle };
    Choice(int id, const char* var, std::vector<ChoiceEntry> entries, Mode mode)
        : id_(id), var_(var), entries_(std::move(entries)), mode_(mode) {}
    void Init(HWND page) override {
        const std::optional<std::string> v = Editor().value(var_);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            // An entry's position in the list is used as its index in entries_, so the list
            // control must not sort.
            SendDlgItemMessage(page, id_, CB_ADDSTRING, 0, LPARAM(entries_[i].shown));
            if (v && SameText(*v, entries_[i].word)) shown_ = saved_ = int(i);
        }
        // With shown_ at -1, when no entry matches the value, this clears the selection.
        SendDlgItemMessage(page, id_, CB_SETCURSEL, WPARAM(shown_), 0);
        if (!v) EnableWindow(GetDlgItem(page, id_), FALSE);
    }
    bool Ok(HWND page) override {
        const int c = Chosen(page);
        if (c < 0 || c == shown_) return false;
        // The number of toggles can be worked out only from a known start; with shown_ at -1 the
        // word is set directly.
        if (mode_ == kToggle && shown_ >= 0) {
            const int n = int(entries_.size());
            // Adding n keeps the difference from going negative. For four entries, from 3 to 1,
            // this is (1 - 3 + 4) % 4 = 2 toggles: 3 to 0, then 0 to 1.
            for (int k = (c - shown_ + n) % n; k > 0; --k) Run(std::string(":toggle ") + var_);
        } else {
            Run(std::string(":set ") + var_ + " " + entries_[std::size_t(c)].word);
        }
        shown_ = c;
        return true;
    }
    void Save(HWND page) override {
        const int c = Chosen(page);
        if (c < 0 || c == saved_) return;
        saved_ = c;
        Run(std::string(":writerc ") + var_ + " " + entries_[std::size_t(c)].saved);
    }

private:
    // CB_GETCURSEL gives -1 when nothing is selected, which the callers take as no choice.
    int Chosen(HWND page) const { return int(SendDlgItemMessage(page, id_, CB_GETCURSEL, 0, 0)); }
    int id_;
    const char* var_;
    std::vector<ChoiceEntry> entries_;
    Mode mode_;
    int shown_ = -1, saved_ = -1;
};

// A text setting in an edit, shown only when the editor has it. OK always sets it; Save writes
// it when it differs, in any letter case, from what was saved last.
class Text : public Binding {
public:
    // label is the control that captions the edit; Init hides both together when the editor has no
    // such setting.
    Text(int id, int label, const char* var) : id_(id), label_(label), var_(var) {}
    void Init(HWND page) override {
        const std::optional<std::string> v = Editor().value(var_);
        active_ = v.has_value();
        if (!active_) {
            ShowWindow(GetDlgItem(page, id_), SW_HIDE);
            ShowWindow(GetDlgItem(page, label_), SW_HIDE);
            return;
        }
        SetDlgItemText(page, id_, v->c_str());
        saved_ = *v;
    }
    bool Ok(HWND page) override {
        if (!active_) return false;
        // A refused text runs no command, and Word has already told the user. The result is true
        // either way.
        if (const std::optional<std::string> w = Word(page)) Run(std::string(":set ") + var_ + " " + *w);
        return true;
    }
    void Save(HWND page) override {
        if (!active_) return;
        const std::string text = GetDlgItemTextString(page, id_);
        if (SameText(text, saved_)) return;
        if (const std::optional<std::string> w = Word(page)) {
            // Moved on only after Word has accepted the text, so a refused one is tried again at
            // the next Save.
            saved_ = text;
            Run(std::string(":writerc ") + var_ + " " + *w);
        }
    }

private:
    // The text as one word of a command line; a text no word can hold is refused with a box.
    std::optional<std::string> Word(HWND page) const {
        const std::string text = GetDlgItemTextString(page, id_);
        std::optional<std::string> w = Editor().word(text.c_str());
        if (!w) Box(page, "Error Message", ("\"" + text + "\" cannot be used: it holds a double quote.").c_str());
        return w;
    }
    int id_, label_;
    const char* var_;
    bool active_ = false;
    std::string saved_;
};

// The simulators of the shell's Template List: its "Simulator" value, a list with commas.
std::vector<std::string> Simulators() {
    const std::string program = [] {
        // The file name without its last extension: "abc.exe" gives "abc". A name whose only dot
        // comes first is kept whole.
        std::string p = PathFileName(ProgramPath());
        const std::size_t dot = p.rfind('.');
        return dot == std::string::npos || dot == 0 ? p : p.substr(0, dot);
    }();
    std::string text;
    // The first key that yields a text wins; a missing key or an empty value passes on to the
    // next.
    for (const std::string& key : {std::string("SOFTWARE\\Tolvex\\Brevinor\\8.5\\brv85\\Template List"),
                                   "SOFTWARE\\Tolvex\\Brevinor\\8.5\\" + program + "\\Template List"}) {
        HKEY k = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) continue;
        char buf[512] = "";
        // The last byte of the zeroed buffer is held back, so the text is terminated even if the
        // stored value is not. A value that does not fit makes the query fail and leaves text as
        // it was.
        DWORD type = 0, size = sizeof buf - 1;
        if (RegQueryValueEx(k, "Simulator", nullptr, &type, reinterpret_cast<BYTE*>(buf), &size) == ERROR_SUCCESS &&
            type == REG_SZ)
            text = buf;
        RegCloseKey(k);
        if (!text.empty()) break;
    }
    // The program's own profile is asked only when neither registry key gave a text.
    if (text.empty())
        if (WinApp* app = GetApp()) text = app->GetProfileString("Template List", "Simulator", "");
    std::vector<std::string> out;
    std::string cur;
    // The loop runs one step past the end so that the last name is stored without a comma after
    // it. "A, B ,,C" gives "A", "B" and "C": blanks around a name are dropped, and so are empty
    // names.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == ',') {
            while (!cur.empty() && cur.back() == ' ') cur.pop_back();
            if (!cur.empty()) out.push_back(cur);
            cur.clear();
        } else if (!(cur.empty() && text[i] == ' ')) {
            cur += text[i];
        }
    }
    return out;
}

// The parts library: one entry for each simulator. Another entry chosen changes the library and
// the menus that list its parts; with a project open the project chooses, so the list is off.
class LibChoice : public Binding {
public:
    void Init(HWND page) override {
        const std::string current = Editor().value("libchoice").value_or("");
        for (const std::string& name : Simulators()) {
            // These two names select "kti"; every other simulator selects "fwk", so several
            // entries can share a word.
            const bool circuit = SameText(name, "Pellucane") || SameText(name, "Ostrabel");
            entries_.push_back({circuit ? "Pellucane Library" : "Marrowel Library", circuit ? "kti" : "fwk"});
            SendDlgItemMessage(page, kList, CB_ADDSTRING, 0, LPARAM(entries_.back().shown));
            // The first entry with the current word is selected; later ones with the same word do
            // not replace it.
            if (shown_ < 0 && SameText(current, entries_.back().word)) shown_ = saved_ = int(entries_.size()) - 1;
        }
        SendDlgItemMessage(page, kList, CB_SETCURSEL, WPARAM(shown_), 0);
        // Read once, when the page opens; Ok and Save go by this answer.
        enabled_ = io_project_window() == nullptr;
        if (!enabled_) EnableWindow(GetDlgItem(page, kList), FALSE);
    }
    bool Ok(HWND page) override {
        const int c = Chosen(page);
        // The test for c < 0 has to come before Word(c), which indexes entries_. The last test
        // covers entries that share a word: moving from one "fwk" entry to another changes nothing
        // in the editor, so no command is run.
        if (!enabled_ || c < 0 || c == shown_ || SameText(Editor().value("libchoice").value_or(""), Word(c)))
            return false;
        shown_ = c;
        if (Editor().link_active()) Editor().unsync_link();
        // Two commands on one line, parted by ";". The menus are reloaded after it, when the new
        // library has been set.
        Run(std::string(":set libchoice ") + Word(c) + ";:echo .'Parts' menu updated.");
        io_reload_frame_menus();
        io_update_pane_visibility();
        return true;
    }
    // Goes by the entry and not by its word, so choosing another entry with the same word writes
    // that word again.
    void Save(HWND page) override {
        const int c = Chosen(page);
        if (!enabled_ || c < 0 || c == saved_) return;
        saved_ = c;
        Run(std::string(":writerc libchoice ") + Word(c));
    }

private:
    static constexpr int kList = 213;
    struct Entry {
        const char* shown;
        const char* word;
    };
    int Chosen(HWND page) const { return int(SendDlgItemMessage(page, kList, CB_GETCURSEL, 0, 0)); }
    const char* Word(int c) const { return entries_[std::size_t(c)].word; }
    std::vector<Entry> entries_;
    bool enabled_ = true;
    int shown_ = -1, saved_ = -1;
};

// "Display Required Property": the property model, set without a command on OK and on Save.
class PropModel : public Binding {
public:
    void Init(HWND page) override {
        // Any value but REQ, a missing one included, shows as unchecked.
        const bool req = SameText(Editor().value("propmodel").value_or(""), "REQ");
        CheckDlgButton(page, kId, req ? BST_CHECKED : BST_UNCHECKED);
    }
    // Sets the model without comparing it with the old one, and reports no change to the caller.
    bool Ok(HWND page) override {
        Editor().set("propmodel", Checked(page, kId) ? "REQ" : "MODEL");
        return false;
    }
    void Save(HWND page) override { Ok(page); }

private:
    static constexpr int kId = 268;
};

// Makes a binding in place and appends it. The order of the calls is the order in which Init, Ok
// and Save run, and GridPage::Ok relies on it.
template <class B, class... A>
void Bind(Page& p, A&&... args) {
    p.m_bindings.push_back(std::make_unique<B>(std::forward<A>(args)...));
}

struct CheckRow {
    int id;
    const char* var;
};
// For check boxes that need neither an extra command nor a callback; others are bound singly.
void BindChecks(Page& p, std::initializer_list<CheckRow> rows) {
    for (const CheckRow& r : rows) Bind<Check>(p, r.id, r.var);
}

class NamesPage : public Page {
public:
    // The label of a text field has the field's id plus 1000, as with 225 and 1225.
    NamesPage() {
        BindChecks(*this, {{222, "askpnames"}, {223, "asksnames"}, {224, "askwnames"}});
        Bind<Text>(*this, 225, 1225, "append");
        Bind<Text>(*this, 226, 1226, "connbase");
        Bind<Text>(*this, 227, 1227, "symbase");
        Bind<Text>(*this, 228, 1228, "nodebase");
        Bind<Text>(*this, 265, 1265, "portbase");
        Bind<Text>(*this, 266, 1266, "invisiblebase");
    }
};

class GridPage : public Page {
public:
    GridPage() {
        // Must stay the first binding: Ok takes index 0 to be the one that needs no redraw.
        Bind<Spin>(*this, 200, "snapgridsize", 1, 256);
        Bind<Spin>(*this, 201, "visgridsize", 2, 256);
        Bind<Radio>(*this, std::vector<int>{202, 203, 204, 205, 206, 207},
                    std::vector<const char*>{"5", "4", "2", "3", "1", "0"}, "gridtype", ":set gridtype %s",
                    ":writerc gridtype %s");
    }
    // Applies all bindings first and then redraws once at most, however many of them changed. The
    // binding's Ok stands left of the "&&", so index 0 is applied as well.
    void Ok() override {
        bool redraw = false;
        for (std::size_t i = 0; i < m_bindings.size(); ++i)
            if (m_bindings[i]->Ok(m_hWnd) && i > 0) redraw = true;  // the visible grid or its style
        if (redraw) Run(":redraw");
    }
};

class UserPage : public Page {
public:
    UserPage() {
        Bind<Radio>(*this, std::vector<int>{217, 218, 219, 220},
                    std::vector<const char*>{"none", "ortho", "horiz", "vert"}, "align", ":set align %s",
                    ":writerc align %s");
        // The callback passes the new state on to the error log as soon as OK has toggled the
        // setting.
        Bind<Check>(*this, 214, "beep", "", [](int on) { io_error_log_flag(on); });
        BindChecks(*this, {{215, "cursreport"}, {216, "autobackup"}});
        // Decided in the constructor because both the binding below and Init depend on it.
        autoerc_ = Editor().program() == "durodid";
        if (autoerc_) Bind<Check>(*this, 273, "autoerc", "", [](int on) { io_project_autoerc(on); });
        Bind<Spin>(*this, 221, "autotime", 1, 60);
        Bind<Choice>(*this, 255, "controldir",
                     std::vector<ChoiceEntry>{
                         {"CURRENT", "CURRENT", "CURRENT"}, {"HOME", "HOME", "HOME"}, {"LIB", "LIB", "LIB"}},
                     Choice::kSet);
        Bind<LibChoice>(*this);
    }
    void Init() override {
        // Without a binding nothing would disable or fill control 273, so it is hidden here.
        if (!autoerc_) ShowWindow(GetDlgItem(m_hWnd, 273), SW_HIDE);
        Page::Init();
    }

private:
    bool autoerc_ = false;
};

class WirePage : public Page {
public:
    // The words follow the order of the button ids, not of the numbers: button 202 stands for
    // lbrush 4 and 204 for 2. In the lbrush command Format fills in only "%s"; "$(pen)$(lbrush)"
    // goes to the editor as written.
    WirePage() {
        Bind<Radio>(*this, std::vector<int>{232, 233, 234, 235}, std::vector<const char*>{"100", "125", "200", "250"},
                    "p2pdist", ":set p2pdist %s", ":writerc p2pdist %s ");
        BindChecks(*this, {{236, "allanglewires"}, {237, "ercms"}, {238, "useconn"}, {239, "boldbus"}});
        // The line style of new lines, in an editor that has one; its brush word follows.
        Bind<Radio>(*this, std::vector<int>{202, 204, 205, 206, 207, 208, 211, 212},
                    std::vector<const char*>{"4", "2", "3", "1", "0", "7", "6", "5"}, "lbrush",
                    ":set lbrush %s;:set brush $(pen)$(lbrush)", ":writerc lbrush %s");
    }
};

class VisibilityPage : public Page {
public:
    VisibilityPage() {
        BindChecks(*this, {{240, "portnames"}, {241, "defaultnames"}, {296, "componentnames"}});
        // On OK this runs ":toggle gridon;:redraw", so the change of grid is seen at once.
        Bind<Check>(*this, 242, "gridon", ";:redraw");
        // The editor supplies the setting's name. Check keeps the pointer, so the string must last
        // as long as the page.
        Bind<Check>(*this, 243, Editor().property_visibility());
        BindChecks(*this, {{244, "cellnames"}, {245, "subcelltext"}, {246, "subcellports"}, {247, "wirenames"}});
    }
};

class TextPage : public Page {
public:
    TextPage() {
        Bind<Spin>(*this, 248, "textsize", 1, 10000);
        Bind<Check>(*this, 249, "grouptext");
        // Toggled, so these entries must keep the editor's own order; the same holds for the
        // orientations below.
        Bind<Choice>(*this, 250, "textrotation",
                     std::vector<ChoiceEntry>{{"No Linkage", "NOLINKAGE", "NoLinkage"},
                                              {"Limited Linkage", "LIMITEDLINKAGE", "LimitedLinkage"},
                                              {"Full Linkage", "FULLLINKAGE", "FullLinkage"}},
                     Choice::kToggle);
        Bind<Choice>(
            *this, 252, "orientation",
            std::vector<ChoiceEntry>{
                {"Normal", "NORMAL", "Normal"}, {"Up", "UP", "Up"}, {"Down", "DOWN", "Down"}, {"Over", "OVER", "Over"}},
            Choice::kToggle);
        // The entries keep the pointers from both functions, so these must return lasting strings
        // and not one buffer reused for each i.
        std::vector<ChoiceEntry> justifications;
        for (int i = 0; i < 15; ++i)
            justifications.push_back({io_justification_name(i), io_justification_word(i), io_justification_word(i)});
        Bind<Choice>(*this, 253, "justification", justifications, Choice::kSet);
    }
};

class PropertyPage : public Page {
public:
    // The display choice is toggled: from "Nothing" (0) to "Value" (2) takes (2 - 0 + 3) % 3 = 2
    // steps, through "All".
    PropertyPage() {
        // Saved as the setting's own words: "Nothing" and "All" would not read back.
        Bind<Choice>(
            *this, 251, "propertydisplay",
            std::vector<ChoiceEntry>{{"Nothing", "OFF", "OFF"}, {"All", "ON", "ON"}, {"Value", "VALUE", "VALUE"}},
            Choice::kToggle);
        Bind<Check>(*this, 262, "readproperties");
        Bind<PropModel>(*this);
    }
};

// The design search path: a working copy edited in the list, made the editor's on OK and
// written as the start-up default on Save.
class PathPage : public Page {
public:
    // May run after Cancelled has cleared the same list, so path_list_clear has to accept a list
    // that is already empty.
    ~PathPage() override { path_list_clear(&working_); }
    void Init() override {
        std::error_code ec;
        // If the directory cannot be read, the error code form gives an empty path instead of
        // throwing, and both fields stay empty.
        const std::string cwd = std::filesystem::current_path(ec).string();
        SetDlgItemText(m_hWnd, kCurrent, cwd.c_str());
        SetDlgItemText(m_hWnd, kEdit, cwd.c_str());
        nu_free(path_list_text(&path_symbol_list));  // the list is built on first use
        working_.default_text = path_symbol_list.default_text;
        path_list_assign(&working_, &path_symbol_list);
        Fill();
    }
    void Ok() override {
        // With no edit there is neither a warning nor a new list for the editor.
        if (!changed_) return;
        Box(m_hWnd, "Warning",
            "To update already existing component symbols using the new path,\nyou will need to close and reopen the "
            "schematic.");
        path_list_take(&path_symbol_list, &working_);
        // Cleared so that a second OK does not hand over the list again.
        changed_ = false;
    }
    // Writes the working copy whether or not it was changed, and leaves the editor's list in use
    // alone; that one changes on OK.
    void Save() override {
        char* text = path_list_text(&working_);
        if (!text) {
            Box(m_hWnd, "Error Message", "Out of heap.\nSave path failed.");
            return;
        }
        // The list is the rest of the line: only what would end the line or expand is escaped.
        std::string list = Editor().word(text).value_or(text);
        // Can be freed here because list holds its own copy of the characters.
        nu_free(text);
        // Takes off one pair of enclosing quotes, so "a b" in quotes becomes a b. The length test
        // keeps a single quote character from being taken for both ends.
        if (list.size() >= 2 && list.front() == '"' && list.back() == '"') list = list.substr(1, list.size() - 2);
        Run(":writepath path " + list + "\n");
    }
    void Cancelled() override { path_list_clear(&working_); }
    bool Command(int id, int) override {
        switch (id) {
        // Both buttons add the directory in the edit: kFirst at the front, kLast at the end.
        case kFirst:
        case kLast: Add(id == kFirst); return true;
        case kRemove: Remove(); return true;
        case kBrowse: Browse(); return true;
        default: return false;
        }
    }

private:
    enum { kCurrent = 254, kFirst = 256, kLast = 257, kRemove = 258, kList = 259, kEdit = 260, kBrowse = 280 };
    // The directories without repeats, letter case ignored and the first of each kept. dirs is
    // null or ends with a null entry. The list box can thus have fewer lines than dirs has
    // entries, so a line number is no index into dirs.
    std::vector<std::string> Shown() const {
        std::vector<std::string> out;
        for (char** d = working_.dirs; d && *d; ++d) {
            bool seen = false;
            for (const std::string& s : out) seen = seen || SameText(s, *d);
            if (!seen) out.push_back(*d);
        }
        return out;
    }
    void Fill() {
        SendDlgItemMessage(m_hWnd, kList, LB_RESETCONTENT, 0, 0);
        std::size_t longest = 0;
        for (const std::string& d : Shown()) {
            SendDlgItemMessage(m_hWnd, kList, LB_ADDSTRING, 0, LPARAM(d.c_str()));
            longest = std::max(longest, d.size());
        }
        // Values to fall back on if io_char_cell leaves them unchanged.
        int cw = 6, ch = 13;
        io_char_cell(&cw, &ch);
        // The widest line in pixels plus a margin of 8: 40 characters of 6 pixels give 248.
        SendDlgItemMessage(m_hWnd, kList, LB_SETHORIZONTALEXTENT, WPARAM(longest * std::size_t(cw) + 8), 0);
    }
    void Add(bool first) {
        const std::string typed = GetDlgItemTextString(m_hWnd, kEdit);
        char* canon = nullptr;
        // Brings the typed text into the form used for the check and the comparison below; if
        // there is no result, the text is used as typed.
        path_canon(typed.c_str(), nullptr, &canon, 0);
        const std::string dir = canon ? canon : typed;
        nu_free(canon);
        std::error_code ec;
        // An empty text is refused first, before anything is looked up on disk.
        if (typed.empty() || !std::filesystem::is_directory(ResolvePath(dir), ec)) {
            Box(m_hWnd, "Error Message", "Directory does not exist.");
            return;
        }
        for (const std::string& s : Shown())
            if (SameText(s, dir)) {
                Box(m_hWnd, "Error Message", "Directory already exists.");
                return;
            }
        // The side of the "+" says where the piece goes: "lib+" puts it before the present list,
        // "+lib" after it.
        const std::string piece = first ? dir + "+" : "+" + dir;
        if (const char* err = path_set_list(&working_, piece.c_str())) {
            Box(m_hWnd, "Error Message", err);
            return;
        }
        changed_ = true;
        Fill();
    }
    void Remove() {
        const int n = int(SendDlgItemMessage(m_hWnd, kList, LB_GETSELCOUNT, 0, 0));
        // Covers an empty selection and the negative error result, which must not become a vector
        // size.
        if (n <= 0) return;
        std::vector<int> items(std::size_t(n), 0);
        SendDlgItemMessage(m_hWnd, kList, LB_GETSELITEMS, WPARAM(n), LPARAM(items.data()));
        // The texts are collected before anything is removed, since entries are removed by name
        // and not by line number.
        std::vector<std::string> gone;
        for (int i : items) {
            char buf[1024] = "";
            SendDlgItemMessage(m_hWnd, kList, LB_GETTEXT, WPARAM(i), LPARAM(buf));
            gone.push_back(buf);
        }
        // Repeated until nothing is found, because one line in the box can stand for several equal
        // entries; stopping after one would bring the line back in Fill.
        for (const std::string& d : gone)
            while (path_list_remove(&working_, d.c_str())) changed_ = true;
        Fill();
    }
    // Puts the folder into the edit and nothing more; it joins the list when the user presses one
    // of the add buttons, where Add checks it.
    void Browse() {
        FileDialog dlg(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_EXPLORER, nullptr, m_hWnd);
        dlg.m_title = "Directories";
        dlg.m_initialDir = GetDlgItemTextString(m_hWnd, kEdit);
        if (dlg.DoModal() != IDOK) return;
        const std::string chosen = dlg.GetPathName();
        std::error_code ec;
        const std::filesystem::path p(ResolvePath(chosen));
        // A chosen file stands for the folder it lies in, so a/b.txt gives a; a chosen directory
        // is taken as it is.
        const std::string folder = std::filesystem::is_directory(p, ec) ? p.string() : p.parent_path().string();
        SetDlgItemText(m_hWnd, kEdit, folder.c_str());
    }
    PathList working_{nullptr, nullptr, nullptr};
    // Set by Add and Remove when the working copy really changed, and read by Ok.
    bool changed_ = false;
};

}  // namespace

void Page::Init() {
    for (auto& b : m_bindings) b->Init(m_hWnd);
}
// The bindings' results are dropped here; a page that must act on a change overrides this, as
// GridPage does.
void Page::Ok() {
    for (auto& b : m_bindings) b->Ok(m_hWnd);
}
void Page::Save() {
    for (auto& b : m_bindings) b->Save(m_hWnd);
}

// The focus goes to the control whose label underlines the letter (a label's to the control
// after it); a disabled control takes nothing.
void Page::Mnemonic(char c) {
    const char want = char(std::tolower(static_cast<unsigned char>(c)));
    for (HWND w = GetWindow(m_hWnd, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        const std::string text = GetWindowTextString(w);
        const std::size_t amp = text.find('&');
        // A "&" at the very end has no letter after it and cannot match.
        if (amp == std::string::npos || amp + 1 >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[amp + 1])) != want)
            continue;
        char cls[32] = "";
        GetClassName(w, cls, sizeof cls);
        HWND target = w;
        // The label must come directly before its control in the window order, or the focus goes
        // elsewhere.
        if (string_cmpi(cls, kStaticClass) == 0) target = GetWindow(w, GW_HWNDNEXT);
        if (target && IsWindowEnabled(target) && IsWindowVisible(target)) SetFocus(target);
        // The first match ends the search even if its target cannot take the focus; a later
        // control with the same letter is not tried.
        return;
    }
}

// Spin is local to this file, so code elsewhere gets one through here.
std::unique_ptr<Binding> MakeSpin(int id, const char* var, int low, int high) {
    return std::make_unique<Spin>(id, var, low, high);
}

// The ids are those the dialog lists for its tabs. For an id without a case, such as 112, null
// tells the caller there is no page to create.
std::unique_ptr<Page> MakePage(int templateId) {
    switch (templateId) {
    case 107: return std::make_unique<NamesPage>();
    case 105: return std::make_unique<GridPage>();
    case 106: return std::make_unique<UserPage>();
    case 108: return std::make_unique<WirePage>();
    case 109: return std::make_unique<VisibilityPage>();
    case 110: return std::make_unique<PathPage>();
    case 111: return std::make_unique<TextPage>();
    case 114: return std::make_unique<PropertyPage>();
    default: return nullptr;
    }
}

}  // namespace optpage
