// The View page of the Preferences dialog: the zoom factors, the pan step and the scrolling
// buffer, each bound to the editor's variable. OK runs ":set" for what differs from what the page
// last applied, Save ":writerc" for what differs from what it last stored.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "optpage.h"
#include "plat/app.h"
#include "plat/app/gadgets.h"

using namespace plat;

namespace {

constexpr int kTemplate = 112;

EditorSettings& Editor() { return io_editor_settings(); }

// A real setting as a number box shown with one decimal; what cannot be read as a number, or lies
// outside the setting's limits, is brought back into them.
class Real : public optpage::Binding {
public:
    Real(int id, const char* var, double low, double high) : id_(id), var_(var), low_(low), high_(high) {}
    void Init(HWND page) override {
        double lo = low_, hi = high_;
        if (Editor().limits(var_, &lo, &hi) && lo <= hi) low_ = lo, high_ = hi;
        const std::optional<std::string> v = Editor().value(var_);
        active_ = v.has_value();
        EnableWindow(GetDlgItem(page, id_), active_ ? TRUE : FALSE);
        if (!active_) return;
        shown_ = saved_ = Text(Clamp(std::strtod(v->c_str(), nullptr)));
        SetDlgItemText(page, id_, shown_.c_str());
    }
    bool Ok(HWND page) override {
        const std::string t = Read(page);
        if (!active_ || t == shown_) return false;
        shown_ = t;
        optpage::Run(":set " + std::string(var_) + " " + t);
        return true;
    }
    void Save(HWND page) override {
        const std::string t = Read(page);
        if (!active_ || t == saved_) return;
        saved_ = t;
        optpage::Run(":writerc " + std::string(var_) + " " + t);
    }

private:
    double Clamp(double v) const { return std::isfinite(v) ? std::clamp(v, low_, high_) : low_; }
    static std::string Text(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.1f", v);
        return buf;
    }
    std::string Read(HWND page) const {
        const std::string typed = GetDlgItemTextString(page, id_);
        char* end = nullptr;
        const double v = std::strtod(typed.c_str(), &end);
        const std::string t = end == typed.c_str() ? shown_ : Text(Clamp(v));
        if (t != typed) SetDlgItemText(page, id_, t.c_str());
        return t;
    }
    int id_;
    const char* var_;
    double low_, high_;
    bool active_ = false;
    std::string shown_, saved_;
};

class ViewPage : public optpage::Page {
public:
    ViewPage() {
        m_bindings.push_back(std::make_unique<Real>(229, "zoomin", 1.0, 10.0));
        m_bindings.push_back(std::make_unique<Real>(230, "zoomout", 0.1, 1.0));
        m_bindings.push_back(std::make_unique<Real>(231, "panamount", 0.1, 5.0));
        m_bindings.push_back(optpage::MakeSpin(269, "ScrollBuffer", 100, 1000));
    }
};

std::map<HWND, std::unique_ptr<ViewPage>>& Pages() {
    static std::map<HWND, std::unique_ptr<ViewPage>> m;
    return m;
}

std::intptr_t ViewPageProc(HWND w, UINT msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) {
        auto page = std::make_unique<ViewPage>();
        page->m_hWnd = w;
        page->Init();
        Pages()[w] = std::move(page);
        return FALSE;
    }
    auto found = Pages().find(w);
    if (found == Pages().end()) return FALSE;
    ViewPage& p = *found->second;
    switch (msg) {
    case WM_COMMAND:
        if (LOWORD(wp) == OPTION_PAGE_OK) p.Ok();
        if (LOWORD(wp) == OPTION_PAGE_SAVE) p.Save();
        return LOWORD(wp) == OPTION_PAGE_OK || LOWORD(wp) == OPTION_PAGE_SAVE ? TRUE : FALSE;
    case WM_OPTION_MNEMONIC: p.Mnemonic(char(wp)); return TRUE;
    case WM_DESTROY: Pages().erase(found); return FALSE;
    default: return FALSE;
    }
}

}  // namespace

HWND io_make_view_options_page(HWND parent) {
    return CreateDialogParam(io_module(), MAKEINTRESOURCE(UINT(kTemplate)), parent, ViewPageProc, 0);
}
