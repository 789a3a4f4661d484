// Prototype symbols: the files, the port assignment, the user-model symbols and menus, and the
// "Get a symbol" dialog with its preview.
#include "protosym.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cmquote.h"
#include "plugapp/mixtmpl.h"
#include "plat/app.h"
#include "plat/app/commctrl.h"
#include "plat/app/controls.h"
#include "plat/msgbox.h"
#include "plat/paths.h"
#include "plat/savefile.h"

using namespace plat;

namespace {

// An empty name stays empty; with a separator added it would mean the root directory.
std::string WithSeparator(std::string d) {
    if (!d.empty() && d.back() != '/' && d.back() != '\\') d += '/';
    return d;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    for (std::string s; in >> s;) w.push_back(s);
    return w;
}

// A line holding "$" is cut before it and ends with the name.
std::string Substituted(const std::string& line, const std::string& name) {
    // The cut takes the line end away too, so one is added back: with the name "amp", "l 10 $x\n"
    // becomes "l 10 amp\n".
    const std::size_t d = line.find('$');
    return d == std::string::npos ? line : line.substr(0, d) + name + "\n";
}

// The lines carry their own line ends, so nothing goes between them.
std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l;
    return s;
}

}  // namespace

// Empty without an app object or a profile entry. Otherwise it ends in a separator, which
// proto_install_parent counts on when it drops the last character.
std::string proto_install_dir() {
    WinApp* app = GetApp();
    return app ? WithSeparator(app->GetProfileString("Brevinor", "~p3", "")) : std::string();
}

// "/opt/brev/" gives "/opt/". A directory with no separator above it gives an empty string, and a
// path built on that is relative.
std::string proto_install_parent() {
    std::string d = proto_install_dir();
    if (d.empty()) return d;
    d.pop_back();
    const std::size_t sep = d.find_last_of("/\\");
    return sep == std::string::npos ? std::string() : d.substr(0, sep + 1);
}

// Install directory "/ed" with 2 ports gives "/ed/library/prototyp/2por/".
std::string proto_dir(const std::string& install, int n) {
    return WithSeparator(install) + "library/prototyp/" + std::to_string(n) + "por/";
}

// A folder that is missing or can't be read gives an empty list, because the error goes into `ec`
// and is not thrown. The ending must be ".sym" in lower case with a name before it. Directory
// order is unspecified, so the names are sorted; the dialog preselects the first.
std::vector<std::string> proto_list(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(ResolvePath(dir), ec)) {
        const std::string n = e.path().filename().string();
        if (e.is_regular_file(ec) && n.size() > 4 && n.compare(n.size() - 4, 4, ".sym") == 0 && n[0] != '.')
            names.push_back(n);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Read in binary with the "\r" dropped by hand, so both kinds of line end give the same lines.
// Each line gets a "\n", even a last one that had none, since the writers join them as they are. A
// file that can't be opened gives no lines, which the dialog shows as a missing preview.
std::vector<std::string> proto_read_lines(const std::string& path) {
    std::ifstream in(ResolvePath(path), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l + "\n");
    }
    return lines;
}

// Cuts at the last dot, so "lib/amp.v2.sym" gives "amp.v2"; the labels in proto_build_menu are cut
// at the first one.
std::string proto_stem(const std::string& path) {
    const std::size_t sep = path.find_last_of("/\\");
    std::string n = sep == std::string::npos ? path : path.substr(sep + 1);
    const std::size_t dot = n.rfind('.');
    return dot == std::string::npos ? n : n.substr(0, dot);
}

std::string proto_assign_ports(const std::string& symbol_path, const std::vector<std::string>& lines,
                               std::vector<SchematicPort> ports) {
    // Ports are paired from left to right: both sides are sorted by x, and the k-th port line gets
    // the k-th name. The sorts are stable, so ports with the same x keep the order they came in.
    std::stable_sort(ports.begin(), ports.end(),
                     [](const SchematicPort& a, const SchematicPort& b) { return a.x < b.x; });
    std::vector<std::string> out;
    std::vector<std::size_t> port_at;  // where the port lines stand in `out`
    for (const std::string& l : lines) {
        // These are places in `out`, not in `lines`, as the line put in after "[attributes]"
        // shifts what follows by one. Any line containing "port" counts as a port line.
        if (l.find("port") != std::string::npos) port_at.push_back(out.size());
        out.push_back(l);
        if (l.find("[attributes]") != std::string::npos) out.push_back("p 1 1 50 1792 0 Inst_name:\n");
    }
    if (port_at.empty()) return "The symbol file used as a prototype has no ports";
    // The pairing below indexes both lists with the same k, so their sizes must agree. Both checks
    // come before anything is written.
    if (port_at.size() != ports.size())
        return "The schematic contains different number of ports than prototype symbol.";
    std::vector<std::string> port_lines;
    for (std::size_t i : port_at) port_lines.push_back(out[i]);
    // Takes the number after the first blank as x; a line without a blank counts as 0.
    auto x_of = [](const std::string& l) {
        const std::size_t b = l.find(' ');
        return b == std::string::npos ? 0L : std::strtol(l.c_str() + b + 1, nullptr, 10);
    };
    std::stable_sort(port_lines.begin(), port_lines.end(),
                     [&](const std::string& a, const std::string& b) { return x_of(a) < x_of(b); });
    for (std::size_t k = 0; k < port_lines.size(); ++k) {
        // The sixth word is the pin's name; the words before it and the text after it stay.
        std::string& l = port_lines[k];
        // Moves `at` behind the fifth word. In "port 10 0 0 0 A 5\n" it ends at 13, the name spans
        // 14 to 15, and with the port "OUT" the line becomes "port 10 0 0 0 OUT 5\n".
        std::size_t at = 0;
        for (int w = 0; w < 5; ++w) {
            at = l.find_first_not_of(" \t", at);
            at = at == std::string::npos ? l.size() : l.find_first_of(" \t", at);
            if (at == std::string::npos) at = l.size();
        }
        const std::size_t b = std::min(l.find_first_not_of(" \t", at), l.size());
        const std::size_t e = std::min(l.find_first_of(" \t\n", b), l.size());
        l = l.substr(0, b) + (b == at ? " " : "") + ports[k].name + l.substr(e);
    }
    const std::string stem = proto_stem(symbol_path);
    // Done before the port lines go back in, so a "$" in a pin's name is not taken for the
    // placeholder.
    for (std::string& l : out) l = Substituted(l, stem);
    // The sorted lines fill the old places in turn, so the ports now stand in the file from left
    // to right.
    for (std::size_t k = 0; k < port_at.size(); ++k) out[port_at[k]] = port_lines[k];
    std::string error;
    if (!SaveFileContents(symbol_path, Joined(out), &error)) return "Can't write file '" + symbol_path + "' : " + error;
    return {};
}

std::string proto_write_model_symbol(const std::string& dest, const std::vector<std::string>& lines,
                                     const std::string& model) {
    // For the model "amp" the "[attributes]" line is followed by one ending in "primitive:amp".
    // The result is empty on success and the error text otherwise.
    std::string text;
    for (const std::string& l : lines) {
        text += Substituted(l, model);
        if (l.find("[attributes]") != std::string::npos) text += "p 4 60 -50 1792 0 primitive:" + model + "\n";
    }
    std::error_code ec;
    // A failure is not reported here; without the folder the write below fails and returns its own
    // error.
    std::filesystem::create_directories(std::filesystem::path(ResolvePath(dest)).parent_path(), ec);
    std::string error;
    return SaveFileContents(dest, text, &error) ? std::string() : error;
}

bool proto_build_menu(const std::string& folder, const std::string& menu_path) {
    const std::vector<std::string> names = proto_list(folder);
    // With no symbols left, an older menu file would offer names that are gone, so it is removed.
    // False therefore means either no menu or a failed write.
    if (names.empty()) {
        std::error_code ec;
        std::filesystem::remove(ResolvePath(menu_path), ec);
        return false;
    }
    std::string text = "[pmenu]\n[text use]\n";
    for (const std::string& n : names) {
        const std::string word = command_word(n);
        if (word.empty()) continue;  // a name no command word can carry
        // Each symbol takes two lines: for "amp.sym" the label is "amp", and the string runs
        // ":get" with the quoted-as-needed file name.
        text += "text " + n.substr(0, n.find('.')) + "\n" + "string :get " + word + "\n";
    }
    return SaveFileContents(menu_path, text);
}

// The row matters only for kinds other than PROTO_MATLAB. The path is relative and ends in a
// separator, since MakeModel puts the file name straight behind it.
std::string proto_model_folder(int kind, int sim_row) {
    if (kind == PROTO_MATLAB) return "bin/MarrowelUDM/MATLAB/";
    return sim_row ? "bin/MarrowelUDM/compiled/" : "bin/PellucaneUDM/";
}

// ---- the dialog ----

namespace {

// IDC_MODEL_TITLE to IDC_PORTS_TITLE must stay one unbroken run of numbers, because OnInitDialog
// hides them by counting from the first to the last.
enum {
    IDC_LIST = 290,
    IDC_PICTURE = 291,
    IDC_NO_PREVIEW = 292,
    IDC_EDIT_PROTO = 293,
    IDC_PREVIEW_FRAME = 294,
    IDC_LIST_TITLE = 295,
    IDC_MODEL_TITLE = 297,
    IDC_MODEL = 298,
    IDC_PORTS = 299,
    IDC_PORTS_SPIN = 300,
    IDC_PORTS_TITLE = 301,
};

const char* kPictureClass = "PrototypePreview";

const DialogTemplate& ProtoTemplate() {
    // Static because the dialog holds a pointer to the template, not a copy.
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.caption = "Get a symbol";
        d.cx = 300;
        d.cy = 190;
        d.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
        const DWORD v = WS_CHILD | WS_VISIBLE;
        // The spin control must directly follow the IDC_PORTS field: UDS_AUTOBUDDY takes the
        // control before it as its partner. The "not available" text starts hidden, and
        // ShowPreview switches between it and the picture.
        d.items = {
            {kStaticClass, IDC_LIST_TITLE, "Available Prototypes", 8, 6, 110, 10, v, 0},
            {kListBoxClass, IDC_LIST, "", 8, 18, 110, 96, v | WS_TABSTOP | WS_BORDER | WS_VSCROLL | LBS_NOTIFY, 0},
            {kButtonClass, IDC_PREVIEW_FRAME, "Preview", 126, 6, 166, 118, v | BS_GROUPBOX, 0},
            {kPictureClass, IDC_PICTURE, "", 132, 18, 154, 100, v, 0},
            {kStaticClass, IDC_NO_PREVIEW, "Preview not available.", 150, 60, 120, 10, DWORD(WS_CHILD), 0},
            {kButtonClass, IDC_EDIT_PROTO, "&Edit Prototype", 8, 118, 110, 12, v | WS_TABSTOP | BS_AUTOCHECKBOX, 0},
            {kStaticClass, IDC_MODEL_TITLE, "Model name:", 8, 136, 60, 10, v, 0},
            {kEditClass, IDC_MODEL, "", 70, 134, 80, 13, v | WS_TABSTOP | WS_BORDER | ES_AUTOHSCROLL, 0},
            {kStaticClass, IDC_PORTS_TITLE, "Number of connection points:", 156, 136, 100, 10, v, 0},
            {kEditClass, IDC_PORTS, "", 256, 134, 24, 13, v | WS_TABSTOP | WS_BORDER | ES_NUMBER, 0},
            {kUpDownClass, IDC_PORTS_SPIN, "", 280, 134, 10, 13,
             v | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS, 0},
            {kButtonClass, IDOK, "OK", 80, 166, 50, 14, v | WS_TABSTOP | BS_DEFPUSHBUTTON, 0},
            {kButtonClass, IDCANCEL, "Cancel", 170, 166, 50, 14, v | WS_TABSTOP, 0},
        };
        return d;
    }();
    return t;
}

// The prototype's drawing, y pointing up, fitted into the picture.
void DrawPrototype(HDC dc, const RECT& area, const std::vector<std::string>& lines) {
    // Used when the prototype has no "b" line. Otherwise that line sets the box with a margin of
    // 20: "b 0 0 100 60" gives -20 -20 120 80. It is found in a pass of its own because the scale
    // must be known before the first stroke.
    long bx1 = -100, by1 = -100, bx2 = 100, by2 = 100;
    for (const std::string& l : lines)
        if (!l.empty() && l[0] == 'b') {
            std::sscanf(l.c_str() + 1, "%ld %ld %ld %ld", &bx1, &by1, &bx2, &by2);
            bx1 -= 20, by1 -= 20, bx2 += 20, by2 += 20;
        }
    // At least 1, so that an empty box does not divide by zero.
    const double w = std::max(1L, std::labs(bx2 - bx1)), h = std::max(1L, std::labs(by2 - by1));
    // One scale for both directions keeps the proportions: a box of 140 by 100 in an area of 280
    // by 300 gets the smaller of 2 and 3.
    const double s = std::min((area.right - area.left) / w, (area.bottom - area.top) / h);
    const long left = std::min(bx1, bx2), top = std::max(by1, by2);
    auto X = [&](double x) { return area.left + int((x - left) * s); };
    // Turns the axis over, since the device's y grows downwards: the box's upper edge lands on
    // area.top.
    auto Y = [&](double y) { return area.top + int((top - y) * s); };
    for (const std::string& l : lines) {
        if (l.empty()) continue;
        double a[5] = {};
        const char* rest = l.c_str() + 1;
        if (l[0] == 'v') {
            // The chain's style comes before its first point.
            const int n = std::sscanf(rest, "%lf %lf %lf", &a[0], &a[1], &a[2]);
            // "v 3 10 20" reads three numbers and starts at 10, 20; "v 10 20" reads two and starts
            // at the same point.
            if (n == 3) MoveToEx(dc, X(a[1]), Y(a[2]), nullptr);
            if (n == 2) MoveToEx(dc, X(a[0]), Y(a[1]), nullptr);
        } else if ((l[0] >= '0' && l[0] <= '9') || l[0] == '-') {
            // Draws on from where the last move or line ended, so the lines must be taken in file
            // order.
            if (std::sscanf(l.c_str(), "%lf %lf", &a[0], &a[1]) == 2) LineTo(dc, X(a[0]), Y(a[1]));
        } else if ((l[0] == 'r' || l[0] == 'b') &&
                   std::sscanf(rest, "%lf %lf %lf %lf", &a[0], &a[1], &a[2], &a[3]) == 4) {
            if (l[0] == 'b') continue;  // the frame is the picture itself
            // A hollow brush leaves earlier strokes inside the rectangle visible. The corners may
            // come in either order, and the 1 added makes up for GDI leaving out the right and
            // bottom edges.
            HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
            Rectangle(dc, X(std::min(a[0], a[2])), Y(std::max(a[1], a[3])), X(std::max(a[0], a[2])) + 1,
                      Y(std::min(a[1], a[3])) + 1);
            SelectObject(dc, old);
        } else if (l[0] == 'a' && std::sscanf(rest, "%lf %lf %lf %lf %lf", &a[0], &a[1], &a[2], &a[3], &a[4]) == 5) {
            // The numbers are the centre, a point on the arc and the sweep in degrees; the radius
            // is the distance between the two points, rounded. A zero radius is skipped, as the
            // angle below divides by it.
            const double r = std::round(std::hypot(a[2] - a[0], a[3] - a[1]));
            if (r <= 0) continue;
            HGDIOBJ old = SelectObject(dc, GetStockObject(NULL_BRUSH));
            const int l2 = X(a[0] - r), t2 = Y(a[1] + r), r2 = X(a[0] + r), b2 = Y(a[1] - r);
            if (int(a[4]) == 360) {
                Ellipse(dc, l2, t2, r2, b2);
            } else {
                // Rounding can make r smaller than the distance, so the quotient is clamped for
                // asin. asin covers only the right half, hence the mirroring for points left of
                // the centre. "a 0 0 10 0 90" starts at angle 0 and runs from 10, 0 to 0, 10.
                double start = std::asin(std::clamp(-(a[3] - a[1]) / r, -1.0, 1.0)) * 180.0 / M_PI;
                if (a[2] < a[0]) start = 180 - start;
                // Drawn in the symbol's frame (y up), so the sign of the start turns.
                const double s0 = -start * M_PI / 180, s1 = (-start + a[4]) * M_PI / 180;
                Arc(dc, l2, t2, r2, b2, X(a[0] + r * std::cos(s0)), Y(a[1] + r * std::sin(s0)),
                    X(a[0] + r * std::cos(s1)), Y(a[1] + r * std::sin(s1)));
            }
            SelectObject(dc, old);
        } else if (l[0] == 'l') {
            std::string t = l;
            while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
            // The label is the last word of the line. It is drawn at a fixed place in the upper
            // left corner, not at the line's own coordinates.
            t = t.substr(t.find_last_of(' ') + 1);
            if (!t.empty() && t[0] == '$') t.erase(0, 1);
            TextOut(dc, X(left + 20), Y(top - 10), t.c_str(), int(t.size()));
        } else if (l[0] == 'p' && l.find("port") != std::string::npos) {
            // Words are counted from "port" and not from the line's start. The ninth and tenth
            // give the pin's place, marked by a square 8 units wide.
            const std::vector<std::string> w = Words(l.substr(l.find("port")));
            if (w.size() < 10) continue;
            const double px = std::atof(w[8].c_str()), py = std::atof(w[9].c_str());
            Rectangle(dc, X(px - 4), Y(py + 4), X(px + 4) + 1, Y(py - 4) + 1);
        }
    }
}

class PrototypeDialog;

LRESULT PictureProc(HWND w, UINT msg, WPARAM wp, LPARAM lp);

void RegisterPicture() {
    WNDCLASS wc;
    // The class stays registered after the first dialog, so later ones find it here.
    if (GetClassInfo(nullptr, kPictureClass, &wc)) return;
    wc = WNDCLASS{};
    wc.lpfnWndProc = PictureProc;
    wc.lpszClassName = kPictureClass;
    RegisterClass(wc);
}

// Works directly on the caller's PrototypeChoice, so its fields can change even if the dialog is
// then cancelled. A new port count runs Load, which refills the list and calls Select; Select
// reads the file and calls ShowPreview. Accept writes the model symbol where one is wanted.
class PrototypeDialog : public Dialog {
public:
    PrototypeDialog(Wnd* parent, PrototypeChoice& c) : Dialog("IDD_PROTOSYM", parent), c_(c) {
        m_pTemplate = &ProtoTemplate();
        if (c_.kind == PROTO_UDM && c_.model.empty()) c_.model = "udm";
        if (c_.kind == PROTO_MATLAB && c_.model.empty()) c_.model = "matlab";
    }
    BOOL OnInitDialog() override {
        Dialog::OnInitDialog();
        // The picture paints from this pointer. Select and Load change the vector in place, so the
        // pointer stays good while the dialog is open.
        SetProp(GetDlgItem(IDC_PICTURE), "PrototypeLines", &c_.prototype_lines);
        if (c_.kind == PROTO_SCHEMATIC) {
            for (int id = IDC_MODEL_TITLE; id <= IDC_PORTS_TITLE; ++id)
                if (HWND h = GetDlgItem(id)) plat::ShowWindow(h, SW_HIDE);
        } else {
            SendDlgItemMessage(m_hWnd, IDC_PORTS_SPIN, UDM_SETRANGE32, 0, 100);
        }
        SetDlgItemText(m_hWnd, IDC_MODEL, c_.model.c_str());
        SetDlgItemInt(m_hWnd, IDC_PORTS, UINT(c_.ports), FALSE);
        SendDlgItemMessage(m_hWnd, IDC_PORTS_SPIN, UDM_SETPOS32, 0, c_.ports);
        Load();
        // Set after Load, which clears the field when there are no prototypes.
        CheckDlgButton(m_hWnd, IDC_EDIT_PROTO, c_.edit_prototype ? 1 : 0);
        // Filling the port field above sends EN_CHANGE as well; until now the flag kept OnCommand
        // from taking that for the user's input.
        first_ = false;
        return TRUE;
    }
    BOOL OnCommand(WPARAM wp, LPARAM lp) override {
        const int id = LOWORD(wp), code = HIWORD(wp);
        if (id == IDOK) {
            Accept();
            return TRUE;
        }
        if (id == IDCANCEL) {
            EndDialog(IDCANCEL);
            return TRUE;
        }
        if (id == IDC_LIST && code == LBN_SELCHANGE) {
            Select();
            return TRUE;
        }
        if (id == IDC_PORTS && code == EN_CHANGE && !first_ && c_.kind != PROTO_SCHEMATIC) {
            BOOL ok = FALSE;
            const UINT n = GetDlgItemInt(m_hWnd, IDC_PORTS, &ok, FALSE);
            // An empty field, a number over 100 and an unchanged count are ignored.
            if (ok && n <= 100 && int(n) != c_.ports) {
                c_.ports = int(n);
                c_.edit_prototype = 1;
                CheckDlgButton(m_hWnd, IDC_EDIT_PROTO, 1);
                // Must come before Load, which disables the controls again if the new count has no
                // prototypes.
                EnableAll(true);
                Load();
            }
            return TRUE;
        }
        return Dialog::OnCommand(wp, lp);
    }

private:
    void EnableAll(bool on) {
        for (int id : {int(IDOK), int(IDC_LIST)})
            if (HWND h = GetDlgItem(id)) plat::EnableWindow(h, on);
    }
    void Load() {
        SendDlgItemMessage(m_hWnd, IDC_LIST, LB_RESETCONTENT, 0, 0);
        const std::string install = proto_install_dir();
        dir_ = install.empty() ? std::string() : proto_dir(install, c_.ports);
        const std::vector<std::string> names = dir_.empty() ? std::vector<std::string>() : proto_list(dir_);
        if (names.empty()) {
            // These two entries are notices and not file names, so OK and the list are disabled
            // below to keep them from being chosen.
            SendDlgItemMessage(m_hWnd, IDC_LIST, LB_ADDSTRING, 0, LPARAM("Prototypes not available."));
            const std::string f = "For " + std::to_string(c_.ports) + " ports circuit.";
            SendDlgItemMessage(m_hWnd, IDC_LIST, LB_ADDSTRING, 0, LPARAM(f.c_str()));
            EnableAll(false);
            c_.edit_prototype = 0;
            CheckDlgButton(m_hWnd, IDC_EDIT_PROTO, 0);
            c_.prototype_path.clear();
            c_.prototype_lines.clear();
            ShowPreview();
            return;
        }
        for (const std::string& n : names) SendDlgItemMessage(m_hWnd, IDC_LIST, LB_ADDSTRING, 0, LPARAM(n.c_str()));
        SendDlgItemMessage(m_hWnd, IDC_LIST, LB_SETCURSEL, 0, 0);
        // Setting the selection by message sends no LBN_SELCHANGE, so the first file is loaded by
        // hand.
        Select();
    }
    void Select() {
        const int i = int(SendDlgItemMessage(m_hWnd, IDC_LIST, LB_GETCURSEL, 0, 0));
        // LB_GETCURSEL gives a negative number when nothing is selected.
        if (i < 0) return;
        char name[512] = "";
        SendDlgItemMessage(m_hWnd, IDC_LIST, LB_GETTEXT, WPARAM(i), LPARAM(name));
        c_.prototype_path = dir_ + name;
        c_.prototype_lines = proto_read_lines(c_.prototype_path);
        ShowPreview();
    }
    void ShowPreview() {
        const bool none = c_.prototype_lines.empty();
        if (HWND h = GetDlgItem(IDC_NO_PREVIEW)) plat::ShowWindow(h, none ? SW_SHOW : SW_HIDE);
        if (HWND h = GetDlgItem(IDC_PICTURE)) {
            plat::ShowWindow(h, none ? SW_HIDE : SW_SHOW);
            // The lines may have changed while the window stayed visible, so a repaint has to be
            // asked for.
            InvalidateRect(h, nullptr, TRUE);
        }
    }
    void Accept() {
        c_.model = GetDlgItemTextString(m_hWnd, IDC_MODEL);
        c_.edit_prototype = IsDlgButtonChecked(m_hWnd, IDC_EDIT_PROTO) ? 1 : 0;
        // For a model the dialog closes only once its symbol is written. A bad name, a refused
        // replacement or a failed write leaves it open with the focus in the name field.
        if (c_.kind != PROTO_SCHEMATIC) {
            if (!CheckFileName(c_.model.c_str()) || !MakeModel()) {
                if (HWND e = GetDlgItem(IDC_MODEL)) plat::SetFocus(e);
                return;
            }
        }
        EndDialog(IDOK);
    }
    bool MakeModel() {
        if (c_.prototype_lines.empty()) return false;
        // The folder lies beside the install directory, not in it: "/opt/brev/" leads to
        // "/opt/bin/".
        c_.destination = proto_install_parent() + proto_model_folder(c_.kind, c_.sim_row) + c_.model + ".sym";
        if (FileExists(c_.destination)) {
            const std::string q = c_.destination + "  already exists.\nDo you want to replace it?\n";
            if (plat::MessageBox(m_hWnd, q.c_str(), "Get a symbol", MB_YESNO | MB_ICONQUESTION) != IDYES) return false;
        }
        const std::string error = proto_write_model_symbol(c_.destination, c_.prototype_lines, c_.model);
        if (error.empty()) return true;
        const std::string t = "Can't write file '" + c_.destination + "' : " + error;
        plat::MessageBox(m_hWnd, t.c_str(), "Get a symbol", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    PrototypeChoice& c_;
    // Ends in a separator, as Select appends the chosen name directly; empty without an install
    // directory.
    std::string dir_;
    bool first_ = true;
};

LRESULT PictureProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_PAINT) return DefWindowProc(w, msg, wp, lp);
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint must stay paired: they mark the window as painted, and without them
    // WM_PAINT would keep coming.
    HDC dc = BeginPaint(w, &ps);
    RECT r;
    GetClientRect(w, &r);
    FillRect(dc, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
    // Set by OnInitDialog; a paint before that shows just the white ground.
    if (auto* lines = static_cast<const std::vector<std::string>*>(GetProp(w, "PrototypeLines")))
        DrawPrototype(dc, RECT{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4}, *lines);
    EndPaint(w, &ps);
    return 0;
}

}  // namespace

bool proto_dialog(Wnd* parent, PrototypeChoice& choice) {
    // The picture's class must be known before DoModal creates the controls.
    RegisterPicture();
    PrototypeDialog d(parent, choice);
    return d.DoModal() == IDOK;
}
