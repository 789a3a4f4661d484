// The fourth page of the Properties dialog: for an axis its scale (limits or the chart's rho,
// divisions, linear or logarithmic, number format and units, side) and its label; for a user
// label its text.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwmarks.h"
#include "gwwindows.h"
#include "plat/app/gadgets.h"

namespace gw {

namespace {

// Command handles these three button ids before any other control. Apply serves both labels and
// axes, while the other two do nothing for a label.
constexpr int kApply = 1, kStore = 427, kReset = 385;
enum : int {
    kMinLabel = 378,
    kMin = 376,
    kMaxLabel = 379,
    kMax = 377,
    kMinor = 372,
    kMajor = 371,
    kAutoscale = 384,
    kUnit = 380,
    kWidth = 370,
    kPrecision = 373,
    kAutounits = 441,
    kLinear = 382,
    kLog = 383,
    kLeft = 102,
    kRight = 103,
    kScientific = 425,
    kMinorGrid = 424,
    kLabel = 381,
};
// OpenForAxis shows these again after OpenForLabel has hidden the page's children. A control added
// to the ids above belongs here too, or it stays hidden once the page has shown a label.
const int kAllControls[] = {kMinLabel,  kMin,       kMaxLabel, kMax, kMinor, kMajor, kAutoscale,  kUnit,      kWidth,
                            kPrecision, kAutounits, kLinear,   kLog, kLeft,  kRight, kScientific, kMinorGrid, kLabel};

// The page state is shared by the whole process, so it serves one page at a time; RescalePageProc
// sets context before the helpers read it. minimum and maximum are kept without the prefix chosen
// in the unit box, and rho takes their place on a polar chart. RefreshLimits fills the numbers,
// ShowLimits prints them, and ApplyAxis and StoreAxis take them from here and not from the edits.
struct RescalePage {
    PropertyContext* context = nullptr;
    double minimum = 0, maximum = 1, rho = 1;
} g_page;

// A polar chart uses axes[0] whichever segment was picked, so code that must tell the rho axis
// apart compares the segment with rhoAxisSegment itself. Other charts match by segment and skip
// empty slots. The result can be null, and callers check for that.
AxisRecord* AxisOf(const PropertyContext* c) {
    GraphReport* r = c->report;
    if (IsPolar(r)) return r->axes[0];
    for (AxisRecord* a : r->axes)
        if (a && a->segment == c->segment) return a;
    return nullptr;
}

// Matches by segment, so the context must hold the label's current segment or the lookup gives
// null.
LabelRecord* LabelOf(const PropertyContext* c) {
    for (int j = 0; j < c->report->labelCount; ++j)
        if (c->report->labels[j] && c->report->labels[j]->segment == c->segment) return c->report->labels[j];
    return nullptr;
}

// The gadget writes its value through the pointer; v starts at 0, so a message that nobody answers
// reads as 0.
int Spin(HWND page, int id) {
    int v = 0;
    SendDlgItemMessage(page, id, GM_GETVALUE, 0, LPARAM(&v));
    return v;
}
void SetSpin(HWND page, int id, int v) { SendDlgItemMessage(page, id, GM_SETVALUE, 0, LPARAM(&v)); }
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

// Builds the number format from what the controls show now, not from the record, so the limits can
// be previewed before Apply. The unit itself has no control and comes from the record.
UnitFormat BoxFormat(HWND page, const AxisRecord* a) {
    // CB_GETCURSEL gives -1 when nothing is selected. That case and an axis without a unit, whose
    // box holds a single blank item, both become prefix 0.
    const LRESULT prefix = SendDlgItemMessage(page, kUnit, CB_GETCURSEL, 0, 0);
    return UnitFormat{Spin(page, kWidth), Spin(page, kPrecision), Checked(page, kScientific) ? 1 : 0,
                      prefix >= 0 && a->format.unit != 0 ? int(prefix) : 0, a->format.unit};
}

// Accepts the text only if strtod consumes all of it and the result is finite: "2.5" passes, while
// "2.5k", an empty edit and "inf" clear ok. The value is returned either way, so callers must look
// at ok first.
double Number(HWND page, int id, bool* ok) {
    const std::string text = GetDlgItemTextString(page, id);
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    *ok = !text.empty() && end && *end == 0 && std::isfinite(v);
    return v;
}

// Keeps a limit within plus or minus 1e30 and turns anything smaller in size than 1e-30 into
// exactly 0.
double Bounded(double v) {
    if (std::fabs(v) >= 1e30) return v < 0 ? -1e30 : 1e30;
    return std::fabs(v) < 1e-30 ? 0 : v;
}

// Prints the held numbers in the format of the boxes, so the width, precision, scientific and unit
// controls must be set before this is called. On a polar chart the minimum edit carries rho and
// the maximum edit is left alone.
void ShowLimits(HWND page, const AxisRecord* a) {
    if (IsPolar(g_page.context->report)) {
        char text[64];
        std::snprintf(text, sizeof text, "%G", g_page.rho);
        SetDlgItemText(page, kMin, text);
        return;
    }
    const UnitFormat f = BoxFormat(page, a);
    char text[128 + 8] = "";  // the field, the longest unit and the terminator
    FormatUnitsAndPrecision(g_page.minimum, &f, text, 128, 0);
    SetDlgItemText(page, kMin, text);
    FormatUnitsAndPrecision(g_page.maximum, &f, text, 128, 0);
    SetDlgItemText(page, kMax, text);
}

// The limits from the edits when the user typed them, else from the record.
void RefreshLimits(HWND page, const AxisRecord* a, bool fromEdits) {
    GraphReport* r = g_page.context->report;
    if (IsPolar(r)) {
        bool ok = false;
        const double v = fromEdits ? Number(page, kMin, &ok) : 0;
        // A rho that is unreadable or 0 falls back to the chart's own scale; others are clamped,
        // so 500 becomes 300 and -2 becomes 0.03.
        g_page.rho = ok && v != 0 ? std::clamp(v, 0.03, 300.0) : r->polarScale;
    } else if (fromEdits && !Checked(page, kAutoscale)) {
        // The edits show values in the selected prefix, so a typed number is divided by the factor
        // to get back to the plain unit. The fallback from the record has no prefix and is not
        // divided.
        const double scale = UnitScalingFactor(0, BoxFormat(page, a).prefix);
        bool ok = false;
        const double lo = Number(page, kMin, &ok);
        g_page.minimum = Bounded(ok ? lo / scale : a->minimum);
        const double hi = Number(page, kMax, &ok);
        g_page.maximum = Bounded(ok ? hi / scale : a->maximum);
        // Limits typed in reverse are accepted: 5 and 2 are held as 2 and 5.
        if (g_page.minimum > g_page.maximum) std::swap(g_page.minimum, g_page.maximum);
    } else {
        g_page.minimum = a->minimum;
        g_page.maximum = a->maximum;
    }
    // Writing the held values back replaces rejected text and shows the effect of clamping or
    // swapping.
    ShowLimits(page, a);
}

// Typed limits and divisions make no sense while autoscale is on. With it off, the divisions are
// also locked on a logarithmic axis, and on a polar chart unless its grid type is 3.
void AutoscaleRule(HWND page) {
    const bool autoscale = Checked(page, kAutoscale);
    GraphReport* r = g_page.context->report;
    for (int id : {kMin, kMax}) EnableEditControl(page, id, !autoscale);
    const bool divisions = !autoscale && (IsPolar(r) ? r->smithGridType == 3 : Checked(page, kLinear));
    for (int id : {kMinor, kMajor}) EnableEditControl(page, id, divisions);
}

// Automatic units take over width, precision and prefix, so those controls are locked while the
// box is checked; a polar chart keeps them locked in either state.
void AutounitsRule(HWND page) {
    const bool on = Checked(page, kAutounits);
    for (int id : {kWidth, kPrecision}) EnableEditControl(page, id, !on && !IsPolar(g_page.context->report));
    EnableWindow(GetDlgItem(page, kUnit), !on && !IsPolar(g_page.context->report));
}

// Items are added in prefix order, so the index of the selected item is the prefix number that
// BoxFormat reads back. An axis without a unit gets one blank item, which keeps selection 0 valid.
void FillUnits(HWND page, const AxisRecord* a) {
    SendDlgItemMessage(page, kUnit, CB_RESETCONTENT, 0, 0);
    if (IsPolar(g_page.context->report)) return;
    if (a->format.unit == 0) {
        SendDlgItemMessage(page, kUnit, CB_ADDSTRING, 0, LPARAM(" "));
    } else {
        for (int p = 0; p <= 9; ++p) {
            const std::string item = std::string(GetUnitPrefixText(p)) + GetUnitTypeText(a->format.unit);
            SendDlgItemMessage(page, kUnit, CB_ADDSTRING, 0, LPARAM(item.c_str()));
        }
    }
    SendDlgItemMessage(page, kUnit, CB_SETCURSEL, WPARAM(a->format.unit ? a->format.prefix : 0), 0);
}

// Reloads the controls from the records and drops what was typed but not applied. The order
// matters: the format controls and unit box come before RefreshLimits, which prints through them,
// and the linear and autoscale buttons come before AutoscaleRule, which reads them.
void Reset(HWND page) {
    const PropertyContext* c = g_page.context;
    GraphReport* r = c->report;
    AxisRecord* a = AxisOf(c);
    if (!a) return;
    SetDlgItemText(page, kLabel, a->title);
    const bool polar = IsPolar(r);
    SetSpin(page, kWidth, polar ? 0 : a->format.width);
    SetSpin(page, kPrecision, polar ? 0 : a->format.precision);
    CheckDlgButton(page, kScientific, !polar && a->format.scientific ? BST_CHECKED : BST_UNCHECKED);
    FillUnits(page, a);
    CheckDlgButton(page, kAutounits, a->autoUnits ? BST_CHECKED : BST_UNCHECKED);
    AutounitsRule(page);
    const bool log = !polar && a->logarithmic;
    CheckRadioButton(page, kLinear, kLog, log ? kLog : kLinear);
    const bool divisions = polar ? r->smithGridType == 3 : true;
    // A logarithmic axis shows 1 for both divisions, and a polar chart without grid type 3 shows
    // 0, whatever the record holds.
    SetSpin(page, kMajor, log ? 1 : divisions ? a->majorIntervals : 0);
    SetSpin(page, kMinor, log ? 1 : divisions ? a->minorIntervals : 0);
    if (!polar && a->orientation != 0) CheckRadioButton(page, kLeft, kRight, a->side ? kRight : kLeft);
    CheckDlgButton(page, kMinorGrid, r->minorGridDisplay ? BST_CHECKED : BST_UNCHECKED);
    RefreshLimits(page, a, false);
    // The record stores the opposite sense: userScaled set means autoscale is unchecked.
    CheckDlgButton(page, kAutoscale, a->userScaled ? BST_UNCHECKED : BST_CHECKED);
    AutoscaleRule(page);
}

// Can run again on the same page for another axis. Text lengths and spin ranges are set just when
// first is true, but visibility and enabling are redone each time, since the previous target may
// have been a label or another kind of chart.
void OpenForAxis(HWND page, bool first) {
    GraphReport* r = g_page.context->report;
    for (int id : kAllControls) ShowWindow(GetDlgItem(page, id), SW_SHOW);
    if (first) {
        for (int id : {kMin, kMax, kLabel}) SendDlgItemMessage(page, id, EM_LIMITTEXT, 127, 0);
        int one = 1, top = 150, zero = 0, twenty = 20;
        for (int id : {kMinor, kMajor}) {
            SendDlgItemMessage(page, id, GM_SETLOWER, 0, LPARAM(&one));
            SendDlgItemMessage(page, id, GM_SETUPPER, 0, LPARAM(&top));
        }
        SendDlgItemMessage(page, kWidth, GM_SETLOWER, 0, LPARAM(&zero));
        SendDlgItemMessage(page, kWidth, GM_SETUPPER, 0, LPARAM(&twenty));
        // No upper bound is set for the precision here, because it depends on the width;
        // KeepFormat sets it when the width changes.
        SendDlgItemMessage(page, kPrecision, GM_SETLOWER, 0, LPARAM(&zero));
    }
    const bool polar = IsPolar(r);
    SetDlgItemText(page, kMinLabel, polar ? "Rho:" : "Min:");
    for (int id : {kMaxLabel, kMax, kMinorGrid}) ShowWindow(GetDlgItem(page, id), polar ? SW_HIDE : SW_SHOW);
    const AxisRecord* a = AxisOf(g_page.context);
    for (int id : {kLinear, kLog, kScientific, kAutounits, kLabel}) EnableWindow(GetDlgItem(page, id), !polar);
    for (int id : {kLeft, kRight}) EnableWindow(GetDlgItem(page, id), !polar && a && a->orientation != 0);
    Reset(page);
}

void OpenForLabel(HWND page) {
    // Hides every child except the label edit and its caption. The caption is recognised by its
    // text, an L first and a colon at index 5 as in "Label:", so rewording it in the dialog would
    // hide it.
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const std::string text = GetWindowTextString(c);
        const bool keep = GetDlgCtrlID(c) == kLabel || (text.size() > 5 && text[0] == 'L' && text[5] == ':');
        ShowWindow(c, keep ? SW_SHOW : SW_HIDE);
    }
    SendDlgItemMessage(page, kLabel, EM_LIMITTEXT, 127, 0);
    if (const LabelRecord* l = LabelOf(g_page.context)) SetDlgItemText(page, kLabel, l->text);
}

void ApplyLabel(HWND page) {
    PropertyContext* c = g_page.context;
    LabelRecord* l = LabelOf(c);
    if (!l) return;
    std::string text = GetDlgItemTextString(page, kLabel);
    if (text.size() > 127) text.resize(127);
    // The copy is allocated before the old text is freed, so a failed allocation leaves the label
    // as it was.
    char* copy = static_cast<char*>(GetMem(unsigned(text.size() + 1)));
    if (!copy) return;
    std::memcpy(copy, text.c_str(), text.size() + 1);
    FreeMem(l->text);
    l->text = copy;
    for (int j = 0; j < c->report->labelCount; ++j)
        if (c->report->labels[j] == l) DrawLabel(c->drawing, c->report, j, 1);
    // LabelOf searches by segment, so the context follows whatever segment the label has after
    // drawing.
    c->segment = l->segment;
    RetitleProperties();
}

void ApplyAxis(HWND page) {
    PropertyContext* c = g_page.context;
    GraphReport* r = c->report;
    AxisRecord* a = AxisOf(c);
    if (!a) return;
    // Typed limits are taken in first, while the record still holds the old ones to fall back on.
    RefreshLimits(page, a, true);
    // Both answers are saved before the update, because Reset sets the radio buttons again from
    // the record and the rho segment is read anew afterwards.
    const bool wantLog = Checked(page, kLog);
    const bool rho = IsPolar(r) && c->segment == r->rhoAxisSegment;
    const std::string label = GetDlgItemTextString(page, kLabel).substr(0, 23);
    // Changing the title also marks the axis as named by the user; IsAxisNameUserDef looks for
    // this same word, so the two must stay equal.
    if (label != a->title) {
        std::snprintf(a->title, sizeof a->title, "%s", label.c_str());
        std::snprintf(a->name, sizeof a->name, "%s", "USERDEFINED");
    }
    if (!IsPolar(r)) {
        r->zoomed = 0;
        a->format = BoxFormat(page, a);
        a->logarithmic = Checked(page, kLinear) ? 0 : 1;
    }
    if (!IsPolar(r) || r->smithGridType == 3) {
        a->minorIntervals = Spin(page, kMinor);
        a->majorIntervals = Spin(page, kMajor);
    }
    a->userScaled = Checked(page, kAutoscale) ? 0 : 1;
    a->autoUnits = Checked(page, kAutounits) ? 1 : 0;
    if (IsPolar(r)) {
        r->polarScale = float(g_page.rho);
        r->scaleFixed = a->userScaled;
    } else {
        a->minimum = g_page.minimum;
        a->maximum = g_page.maximum;
        r->minorGridDisplay = Checked(page, kMinorGrid) ? 1 : 0;
    }
    UpdateGraphicsMDIWindow(r, 0);
    // Shows what the record holds after the update, which may differ from what was asked for.
    Reset(page);
    c->segment = rho ? r->rhoAxisSegment : a->segment;
    // The flag is tested after the update, so a logarithmic request that did not survive it brings
    // up the warning.
    if (wantLog && !a->logarithmic) WarningBox("This axis cannot be set to log scale as data points <= 0 exist.");
}

// Saves the settings through INIWriteRescaleData and leaves the axis record untouched. The limits
// are those last held in g_page, which take in an edit when it loses the focus.
void StoreAxis(HWND page) {
    const PropertyContext* c = g_page.context;
    GraphReport* r = c->report;
    AxisRecord* a = AxisOf(c);
    if (!a) return;
    const bool polar = IsPolar(r);
    std::string label = GetDlgItemTextString(page, kLabel);
    if (label.size() > 127) label.resize(127);
    AxisRescale data{};
    data.minimum = polar ? g_page.rho : g_page.minimum;
    data.maximum = polar ? g_page.rho : g_page.maximum;
    const bool divisions = !polar || r->smithGridType == 3;
    data.minorDivs = divisions ? Spin(page, kMinor) : 5;
    data.majorDivs = divisions ? Spin(page, kMajor) : 5;
    data.autoScale = Checked(page, kAutoscale);
    data.autoUnits = Checked(page, kAutounits);
    data.linear = polar ? 1 : Checked(page, kLinear);
    data.minorGrid = Checked(page, kMinorGrid);
    // data borrows the local string's buffer, so label must stay alive and unchanged until the
    // write below has returned.
    data.label = label.data();
    data.labelSize = int(label.size());
    data.width = polar ? 5 : Spin(page, kWidth);
    data.precision = polar ? 3 : Spin(page, kPrecision);
    data.scientific = polar ? 0 : Checked(page, kScientific);
    data.prefix = polar ? 5 : int(SendDlgItemMessage(page, kUnit, CB_GETCURSEL, 0, 0));
    // Polar charts use negative numbers, -1 for the rho axis and -2 otherwise; other charts use
    // the axis's index, 0 to 4.
    int axis = 0;
    if (polar)
        axis = c->segment == r->rhoAxisSegment ? -1 : -2;
    else
        for (int k = 0; k < 5; ++k)
            if (r->axes[k] == a) axis = k;
    INIWriteRescaleData(axis, &data);
}

// The product of the divisions stays at or below 149.
void KeepDivisions(HWND page, int changed) {
    // The control just changed gives way and the other keeps its value. With 20 in the other, 149
    // / 20 is 7, so an 8 is cut to 7 and the product is 140. Taking at least 1 avoids a division
    // by zero.
    const int other = changed == kMajor ? kMinor : kMajor;
    const int o = std::max(1, Spin(page, other));
    if (Spin(page, changed) > 149 / o) SetSpin(page, changed, 149 / o);
}

// A precision needs a field two wider; a field width allows a precision two narrower.
void KeepFormat(HWND page, int changed) {
    if (changed == kPrecision) {
        // Precision 4 makes the lowest width 6, and a width of 5 is raised to 6.
        int lo = Spin(page, kPrecision) + 2;
        SendDlgItemMessage(page, kWidth, GM_SETLOWER, 0, LPARAM(&lo));
        if (Spin(page, kWidth) < lo) SetSpin(page, kWidth, lo);
    } else {
        // Width 3 allows precision 1 and width 20 allows 10, the cap; widths below 2 allow 0.
        int hi = std::clamp(Spin(page, kWidth) - 2, 0, 10);
        SendDlgItemMessage(page, kPrecision, GM_SETUPPER, 0, LPARAM(&hi));
        if (Spin(page, kPrecision) > hi) SetSpin(page, kPrecision, hi);
    }
    if (const AxisRecord* a = AxisOf(g_page.context)) ShowLimits(page, a);
}

// Kind 8 is a user label, for which just Apply acts. For an axis, the spin and limit edits act
// when they lose the focus or are stepped, not on each keystroke, so half-typed numbers are not
// corrected.
void Command(HWND page, int id, int code) {
    PropertyContext* c = g_page.context;
    const bool label = c->kind == 8;
    const AxisRecord* a = label ? nullptr : AxisOf(c);
    switch (id) {
    case kApply: label ? ApplyLabel(page) : ApplyAxis(page); return;
    case kStore:
        if (!label) StoreAxis(page);
        return;
    case kReset:
        if (!label) Reset(page);
        return;
    default: break;
    }
    if (label || !a) return;
    const bool left = code == EN_KILLFOCUS, stepped = code == GN_SPINUP || code == GN_SPINDOWN;
    switch (id) {
    case kMinor:
    case kMajor:
        if (left || stepped) KeepDivisions(page, id);
        return;
    case kWidth:
    case kPrecision:
        if (left || stepped) KeepFormat(page, id);
        return;
    case kMin:
    case kMax:
        if (left) RefreshLimits(page, a, true);
        return;
    case kUnit:
        // The edit text still belongs to the old prefix, so the held limits are printed again and
        // the edits are not read.
        if (code == CBN_SELCHANGE) ShowLimits(page, a);
        return;
    case kLinear: AutoscaleRule(page); return;
    case kLog:
        for (int d : {kMinor, kMajor}) EnableEditControl(page, d, false);
        CheckDlgButton(page, kScientific, BST_CHECKED);
        if (a->format.unit) SendDlgItemMessage(page, kUnit, CB_SETCURSEL, 0, 0);
        RefreshLimits(page, a, true);
        return;
    case kAutoscale:
        // Toggling autoscale in either direction discards typed limits and returns to those of the
        // record.
        RefreshLimits(page, a, false);
        AutoscaleRule(page);
        return;
    case kScientific: RefreshLimits(page, a, true); return;
    case kAutounits: AutounitsRule(page); return;
    case kLeft:
    case kRight:
        // The side goes straight into the record without waiting for Apply. The second lookup is
        // there because a is const.
        if (AxisRecord* w = AxisOf(c)) w->side = id == kRight ? 1 : 0;
        return;
    default: return;
    }
}

}  // namespace

std::intptr_t RescalePageProc(HWND page, UINT m, WPARAM wp, LPARAM lp) {
    switch (m) {
    // A zero wp retargets the existing page without setting the ranges and text lengths again.
    case WM_INITDIALOG:
        g_page.context = reinterpret_cast<PropertyContext*>(lp);
        if (g_page.context->kind == 8)
            OpenForLabel(page);
        else
            OpenForAxis(page, wp != 0);
        return TRUE;
    case WM_COMMAND: Command(page, LOWORD(wp), HIWORD(wp)); return TRUE;
    case kMsgNextControl: FocusNextControl(page); return TRUE;
    default: return FALSE;
    }
}

}  // namespace gw

using namespace gw;

// Tells whether ApplyAxis has given this axis a title typed by the user; a bad report, index or
// empty slot gives 0.
BRV_C_API int IsAxisNameUserDef(const GraphReport* r, int axis) {
    return Guard(0, [&] {
        return ValidPointer(r) && axis >= 0 && axis < 5 && r->axes[axis] &&
                       std::strcmp(r->axes[axis]->name, "USERDEFINED") == 0
                   ? 1
                   : 0;
    });
}
