// Graph window commands: the context menu with its enabling rules and the commands of the
// graph's menus as the drawing child carries them out; the deletion of a picked trace (or its
// family); the text-entry dialog of a new label and the Contour Values dialog.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gwbase.h"
#include "gwdrawing.h"
#include "gwstate.h"
#include "gwoutput.h"
#include "gwbuild.h"
#include "gwmarks.h"
#include "gwwindows.h"
#include "plat/msgbox.h"

namespace gw {

namespace {

// Some of these numbers are used in arithmetic: trace types are counted from 456, marker scales
// from 465, and the grid commands 297 to 299 become 1 to 3. Renumbering them means changing
// TraceType and GraphCommand as well.
enum Cmd : UINT {
    kZoomInRect = 243,
    kZoomInPolar = 244,
    kZoomOut = 266,
    kPan = 353,
    kDataMarker = 258,
    kMarkAll = 327,
    kArrows = 300,
    kGridImpedance = 297,
    kGridAdmittance = 298,
    kGridPolar = 299,
    kGridBoth = 480,
    kTypeFirst = 456,
    kTypeLast = 464,
    kScaleFirst = 465,
    kScaleLast = 469,
    kDeleteAllTags = 481,
    kDelete = 495,
    kContourValues = 494,
    kAddLabel = 15001,
    kProperties = 15002,
    kPrint = 1139,
    kCopy = 1141,
};
constexpr int kEntryHelp = 10145;
constexpr int kEditText = 1215, kPrompt = 1253, kSecondPrompt = 1254, kDefaultCheck = 1355;
constexpr int kStart = 1756, kEnd = 1757, kInterval = 1758;
constexpr int kMaxContourLevels = 501;

// Two of the cases set fixed extents, hide the scroll bars and repaint. The last one instead
// clears the scaling marks on the report and its axes and has the graph updated, and it closes the
// graph window if that fails, so the report must not be relied on afterwards.
void ZoomOut(GraphReport* r) {
    BeginWaitCursor();
    r->zoomed = 0;
    HWND w = r->graphicChild;
    if (IsPolar(r)) {
        r->fullExtents[0] = -3000, r->fullExtents[1] = 3000, r->fullExtents[2] = 3000, r->fullExtents[3] = -3000;
        ShowScrollBar(w, SB_BOTH, FALSE);
        LayoutGraphFrame(r->frame, 10, 0, 0);
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
    } else if (r->viewGeometry == 2) {
        r->fullExtents[0] = r->fullExtents[1] = 0;
        r->fullExtents[2] = r->fullExtents[3] = 6000;
        ShowScrollBar(w, SB_BOTH, FALSE);
        InvalidateRect(w, nullptr, TRUE);
        UpdateWindow(w);
    } else {
        if (r->axes[0]) r->axes[0]->maximum = -99.0;
        r->scaleFixed = 0;
        // AxisInUse gives null for an axis that is not in use, and such axes are passed over.
        for (int k = 0; k < 5; ++k)
            if (AxisRecord* a = AxisInUse(r, k)) a->userScaled = 0;
        if (!UpdateGraphicsMDIWindow(r, 0)) CloseGraphWindow(r->frame);
    }
    EndWaitCursor();
}

// Works as a switch: a second call in mode 1 leaves the marker mode. Entering it needs a point
// inside the graph area, looked for first on the selected trace or, without one, on the traces in
// order until a point is found.
void DataMarker(HWND w, GraphReport* r, GraphDrawing* d, LPARAM lp) {
    ClosePropertyDlg();
    if (r->markerMode == 1) {
        LeaveMarkerMode(r, d);
        ShowCursorReadout(r, lp, 1, 0);
        ShowFreqWindow(r, false);
        return;
    }
    // Set before the search, because the failure branches below send the same command again and
    // count on finding mode 1, which takes the leaving branch above and undoes the entry.
    r->markerMode = 1;
    int point = -1;
    if (const TraceVector* t = TraceAt(r, r->selectedTrace)) {
        for (int i = 0; i < t->pointCount && point < 0; ++i)
            if (bPointInBoundingRect(r, r->selectedTrace, i)) point = i;
        if (point < 0) {
            ErrorBox("Trace has no points in graph area.");
            SendMessage(w, WM_COMMAND, kDataMarker, 0);
            return;
        }
    } else {
        for (int k = 0; k < r->traceCount && point < 0; ++k) {
            const TraceVector* u = TraceAt(r, k);
            for (int i = 0; u && i < u->pointCount && point < 0; ++i)
                if (bPointInBoundingRect(r, k, i)) {
                    point = i;
                    // No trace was selected, so the one owning the first visible point is
                    // highlighted and becomes the selection that MoveMarkerCursor works with.
                    HiliteSegment(r, d, CurveSegmentOf(r, u));
                    r->selectedTrace = k;
                }
        }
        if (point < 0) {
            ErrorBox("No visible trace or data point.");
            SendMessage(w, WM_COMMAND, kDataMarker, 0);
            return;
        }
    }
    r->selectedPoint = point;
    MoveMarkerCursor(r, d, point);
    RefreshLegendReadouts(r);
    // A mouse move at the present cursor position is sent to the child, so that its handler runs
    // at once and does not wait for the user to move the mouse.
    POINT c;
    GetCursorPos(&c);
    ScreenToClient(w, &c);
    SendMessage(w, WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
    SetFocus(w);
    ShowFreqWindow(r, true);
}

// Also a switch, but an existing slider window is enough to take the leaving branch, whatever the
// mode says. IsWindow is asked first since the handle may outlast its window.
void MarkAll(HWND w, GraphReport* r, GraphDrawing* d) {
    if (r->markerMode == 2 || r->sliderWindow) {
        r->markerMode = 0;
        r->selectedTrace = -1;
        EraseMarkerCursor(r, d);
        if (r->sliderWindow && IsWindow(r->sliderWindow)) DestroyWindow(r->sliderWindow);
        r->sliderWindow = nullptr;
        PaintTraceLegendWin(r);
        ShowFreqWindow(r, false);
        return;
    }
    const int previous = r->markerMode;
    // The mode is already 2 while StartSliderMarker runs, and the earlier mode comes back if no
    // slider window results.
    r->markerMode = 2;
    r->sliderWindow = StartSliderMarker(r, w);
    if (!r->sliderWindow)
        r->markerMode = previous;
    else
        ShowFreqWindow(r, true);
}

// The type is the distance from 456, so command 460 gives type 4. Polar graphs accept types 0, 1
// and 4 and ignore the other commands silently. Traces whose drawKind is 10 to 12 are refused with
// a status message.
void TraceType(GraphReport* r, GraphDrawing* d, UINT id) {
    int type = int(id - kTypeFirst);
    if (IsPolar(r)) {
        if (id != 456 && id != 457 && id != 460) return;
        type = id == 460 ? 4 : int(id - kTypeFirst);
    }
    TraceVector* t = TraceAt(r, r->selectedTrace);
    if (!t) {
        ShowGraphStatus("Select a trace to change the trace type.");
        return;
    }
    if (t->drawKind >= 10 && t->drawKind <= 12) {
        ShowGraphStatus("Trace type cannot be changed for circular/arc/region data.");
        return;
    }
    // Noted before the update and put back after it in either marker mode, so that the marker
    // returns to the same point of the same trace whatever the update does to the selection.
    const int trace = r->selectedTrace, point = r->selectedPoint;
    t->drawKind = type;
    if (!UpdateGraphicsMDIWindow(r, 0)) {
        CloseGraphWindow(r->frame);
        return;
    }
    // The segment is asked for after the update, not remembered from before it, as redrawing may
    // give the curve another one.
    HiliteSegment(r, d, CurveSegmentOf(r, t));
    if (r->markerMode == 1 || r->markerMode == 2) {
        r->selectedTrace = trace;
        r->selectedPoint = point;
        MoveMarkerCursor(r, d, point);
        RefreshLegendReadouts(r);
    }
}

void DeleteAllTags(GraphReport* r, GraphDrawing* d) {
    for (TagNode* n = r->tagHead; n;) {
        // The next node is taken first, because DeleteTag may free the node that holds the link.
        TagNode* next = n->next;
        if (n->tag) {
            // Compared while the tag still exists; otherwise the report would go on naming a
            // segment that is gone.
            if (n->tag->segment == r->pickedSegment) r->pickedSegment = kNoSegment;
            DeleteTag(r, d, n->tag->id);
        }
        n = next;
    }
}

// The picked segment is tried as a tag, then a label, then a user grid on polar graphs, and last
// as a trace; the first kind that matches ends the search. The pick is cleared once something was
// deleted.
void DeletePicked(GraphReport* r, GraphDrawing* d) {
    const int p = r->pickedSegment;
    if (p == kNoSegment) return;
    int deleted = 0;
    if (const TagRecord* t = TagOfSegment(r, p)) {
        deleted = DeleteTag(r, d, t->id);
    } else {
        for (int j = 0; j < r->labelCount && !deleted; ++j)
            if (r->labels[j] && r->labels[j]->segment == p) {
                DeleteLabel(d, r, j);
                deleted = 1;
            }
        if (!deleted && IsPolar(r) && r->gridList) deleted = DeleteUserGridBySegment(r, d, p);
        if (!deleted && r->traceCount > 0) deleted = DeletePickedTrace(r, d, p);
    }
    if (deleted)
        r->pickedSegment = kNoSegment;
    else
        ShowGraphStatus("Select a tag, label, user defined grid or trace to delete.");
}

// The traces of a contour plot made again from its sets, after their levels changed.
void RemakeContourTraces(GraphReport* r, GraphDrawing* d) {
    // Without the host's callback for allocating contour traces the old ones are left as they are,
    // since they could not be made again.
    if (!Lib().callbacks.allocContourTrace) return;
    // Goes from the last trace down, so that taking one out of the drawing does not move those
    // still to come. As in DeletePickedTrace, a trace leaves the drawing before it is freed.
    for (int i = r->traceCount - 1; i >= 0; --i) {
        if (i >= GRAPH_MAX_TRACES || !r->traces[i]) continue;
        DeleteTraceFromGraphList(r, d, i, 0);
        if (Lib().callbacks.freeSingleTraceVector) Lib().callbacks.freeSingleTraceVector(r->traces[i]);
        r->traces[i] = nullptr;
    }
    // The count and the selection are reset before the sets are run through, so that no index or
    // segment of the old traces survives into the new list.
    r->traceCount = 0;
    r->selectedTrace = -1;
    r->pickedSegment = r->secondPickedSegment = kNoSegment;
    for (int s = 0; s < r->contourSetCount; ++s) GetContourTraces(r, s);
}

// The dialog edits a copy of the first set's levels, so a cancel leaves the plot untouched. After
// OK the set takes over the block in work, and the traces of all the sets are made again.
void ContourValues(GraphReport* r, GraphDrawing* d) {
    if (!bIsContourPlot(r) || !r->contourSets || !r->contourSets[0]) return;
    ContourSet* set = r->contourSets[0];
    ContourLevels work{set->levelCount, nullptr};
    if (work.count > 0) {
        work.levels = static_cast<double*>(GetMem(unsigned(sizeof(double) * size_t(work.count))));
        if (!work.levels) return;
        std::memcpy(work.levels, set->levels, sizeof(double) * size_t(work.count));
    }
    const std::intptr_t ok =
        DialogBoxParam(nullptr, "CONTOURVALS", GetHWNDFrame(), ContourValuesDlgProc, LPARAM(&work));
    // Covers a cancel and also a dialog that could not be opened; the copy still belongs to this
    // function and is freed here.
    if (ok != 1) {
        FreeMem(work.levels);
        return;
    }
    // The dialog has already replaced and freed the copy made above, so work.levels is its new
    // block. The old levels of the set go first, then the set owns the new ones.
    FreeMem(set->levels);
    set->levels = work.levels;
    set->levelCount = work.count;
    RemakeContourTraces(r, d);
    UpdateGraphicsMDIWindow(r, 1);
    PaintTraceLegendWin(r);
}

bool IsEyeOrConstellation(const GraphReport* r, int kind) {
    for (int i = 0; i < r->traceCount && i < GRAPH_MAX_TRACES; ++i)
        if (r->traces[i] && r->traces[i]->specialKind == kind) return true;
    return false;
}

void Disable(HMENU m, UINT id) { EnableMenuItem(m, id, MF_BYCOMMAND | MF_GRAYED | MF_DISABLED); }
void GreyPosition(HMENU m, UINT position) { EnableMenuItem(m, position, MF_BYPOSITION | MF_GRAYED | MF_DISABLED); }
// ModifyMenu replaces the item's state along with its text, so the greyed and checked bits are
// read first and passed back. A greyed "Mark" item therefore stays greyed under its new words.
void Retext(HMENU m, UINT id, const char* text) {
    const UINT state = GetMenuState(m, id, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED | MF_CHECKED);
    ModifyMenu(m, id, MF_BYCOMMAND | MF_STRING | state, id, text);
}

// The menu from the library's resources, with the graph's frame brought forward in the host.
HMENU LoadGraphMenu(const char* name, HWND w) {
    HMENU m = LoadMenu(nullptr, name);
    if (!m) return nullptr;
    HWND frame = GetParent(w);
    if (HWND client = Lib().mdiClient; client && IsWindow(client) && frame)
        SendMessage(client, WM_MDIACTIVATE, WPARAM(frame), 0);
    return m;
}

void TrackGraphMenu(HMENU menu, POINT at, HWND w) {
    // Stored in client pixels, before ClientToScreen overwrites the point; the properties command
    // reads it later to find what lay under the menu.
    UI().menuPoint = at;
    ClientToScreen(w, &at);
    TrackPopupMenu(GetSubMenu(menu, 0), TPM_RIGHTBUTTON, at.x, at.y, 0, w, nullptr);
    // Destroying the loaded menu takes its popup along, so callers of this function must not use
    // either handle again.
    DestroyMenu(menu);
}

// The whole text must be one number, with blanks or tabs allowed after it: "12 " passes, "12x" and
// an empty field do not, and "1e999" fails because it overflows to infinity. On failure the user
// is told, the focus goes to the field and the output is left alone.
bool DialogNumber(HWND dlg, int id, const char* name, double* out) {
    const std::string text = GetDlgItemTextString(dlg, id);
    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    while (end && (*end == ' ' || *end == '\t')) ++end;
    if (text.empty() || !end || *end || !std::isfinite(v)) {
        char msg[128];
        std::snprintf(msg, sizeof msg, "The %s value \"%s\" is not a number.", name, text.c_str());
        ErrorBox(msg);
        SetFocus(GetDlgItem(dlg, id));
        return false;
    }
    *out = v;
    return true;
}

}  // namespace

// Offers a dialog message to the host's callback before the dialog looks at it. True means the
// host has dealt with it; without a callback the dialogs carry on as usual.
bool DialogFilter(HWND dlg, UINT m, WPARAM wp, LPARAM lp, int helpContext) {
    auto cb = Lib().callbacks.graphDialogHelpFilter;
    if (!cb) return false;
    MSG rec;
    rec.hwnd = dlg;
    rec.message = m;
    rec.wParam = wp;
    rec.lParam = lp;
    return cb(&rec, plat::ID_HELP, helpContext) != 0;
}

// From 0 to 10 by 2.5 the sums 2.5, 5, 7.5 and 10 raise the count to 5. An end below the start
// still gives one level, the start itself. The output is changed only on success.
bool ContourLevelList(double start, double end, double interval, std::vector<double>* out) {
    if (!std::isfinite(start) || !std::isfinite(end)) {
        ErrorBox("The start and end of the contour levels must be numbers.");
        return false;
    }
    // Written as a negated comparison so that a NaN is refused together with zero and negative
    // numbers.
    if (!(interval > 0) || !std::isfinite(interval)) {
        ErrorBox("The contour interval must be a number greater than 0.");
        return false;
    }
    // Counted as the interval is added to the start, while the sum stays at or below the end.
    int n = 1;
    for (double sum = start + interval; sum <= end; sum += interval)
        if (++n > kMaxContourLevels) {
            char msg[160];
            std::snprintf(msg, sizeof msg, "These values give more than %d contour levels; choose a larger interval.",
                          kMaxContourLevels);
            ErrorBox(msg);
            return false;
        }
    out->clear();
    // Multiplying from the start avoids piling up the rounding errors of repeated addition in the
    // later levels.
    for (int i = 0; i < n; ++i) out->push_back(start + i * interval);
    return true;
}

// The request arrives with WM_INITDIALOG and is kept in a static for the later messages, so it
// must live until the dialog ends and one such dialog can be open at a time. The answer is written
// back into it on OK; a cancel leaves it alone.
std::intptr_t DataEntryDlgProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
    static DataEntryRequest* request = nullptr;
    if (DialogFilter(dlg, m, wp, lp, kEntryHelp)) return TRUE;
    switch (m) {
    case WM_INITDIALOG:
        request = reinterpret_cast<DataEntryRequest*>(lp);
        if (!request) return TRUE;
        SetWindowText(dlg, request->caption);
        IniDialogPos(dlg, 10, 1);
        SetDlgItemText(dlg, kPrompt, request->prompt);
        SetDlgItemText(dlg, kEditText, request->value);
        if (request->secondPromptFlag) SetDlgItemText(dlg, kSecondPrompt, request->secondPrompt);
        if (request->defaultCheck)
            CheckDlgButton(dlg, kDefaultCheck, BST_UNCHECKED);
        else
            EnableWindow(GetDlgItem(dlg, kDefaultCheck), FALSE);
        // Selects the whole text, so that typing replaces the value offered.
        SendDlgItemMessage(dlg, kEditText, EM_SETSEL, 0, -1);
        ShowWindow(GetDlgItem(dlg, kDefaultCheck), SW_HIDE);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wp)) {
        case IDOK:
            if (request) {
                // At most 255 characters and the closing zero are copied, so value needs room for
                // 256. In mode 0 the text is also read as a decimal integer, and text without
                // leading digits gives 0.
                GetDlgItemText(dlg, kEditText, request->value, 256);
                if (request->mode == 0) request->intValue = int(std::strtol(request->value, nullptr, 10));
                request->defaultCheck = int(IsDlgButtonChecked(dlg, kDefaultCheck));
            }
            EndDialog(dlg, 1);
            return TRUE;
        case IDCANCEL: EndDialog(dlg, 0); return TRUE;
        case kEditText:
            // Ordinary notices of the edit box need no action here, but they are listed so that an
            // unexpected code is reported.
            switch (HIWORD(wp)) {
            case EN_SETFOCUS:
            case EN_KILLFOCUS:
            case EN_CHANGE:
            case EN_UPDATE:
            case 0x0500:  // EN_ERRSPACE
            case EN_MAXTEXT:
            case 0x0601:  // EN_HSCROLL
            case 0x0602:  // EN_VSCROLL
                return TRUE;
            default: ErrorBox("Unknown Edit Notification Code "); return TRUE;
            }
        default: return FALSE;
        }
    case WM_DESTROY: IniDialogPos(dlg, 10, 0); return FALSE;
    default: return FALSE;
    }
}

// Turns start, end and interval into a list of levels. Returning TRUE without EndDialog keeps the
// dialog open, so a wrong entry can be corrected in place.
std::intptr_t ContourValuesDlgProc(HWND dlg, UINT m, WPARAM wp, LPARAM lp) {
    static ContourLevels* levels = nullptr;
    if (DialogFilter(dlg, m, wp, lp, kEntryHelp)) return TRUE;
    switch (m) {
    case WM_INITDIALOG: levels = reinterpret_cast<ContourLevels*>(lp); return TRUE;
    case WM_COMMAND:
        if (LOWORD(wp) == IDOK) {
            double start, end, interval;
            // The checks stop at the first bad field, so the user sees one message and the focus
            // stays on that field.
            if (!DialogNumber(dlg, kStart, "Start", &start) || !DialogNumber(dlg, kEnd, "End", &end) ||
                !DialogNumber(dlg, kInterval, "Interval", &interval))
                return TRUE;
            std::vector<double> list;
            if (!ContourLevelList(start, end, interval, &list)) {
                SetFocus(GetDlgItem(dlg, kInterval));
                return TRUE;
            }
            if (levels) {
                // The new block is obtained before the old one is freed, so running out of memory
                // leaves the levels as they were. It comes from GetMem because ContourValues later
                // releases such blocks with FreeMem.
                auto* values = static_cast<double*>(GetMem(unsigned(sizeof(double) * list.size())));
                if (!values) {
                    ErrorBox("Not enough memory for the contour levels.");
                    return TRUE;
                }
                std::copy(list.begin(), list.end(), values);
                FreeMem(levels->levels);
                levels->levels = values;
                levels->count = int(list.size());
            }
            EndDialog(dlg, 1);
            return TRUE;
        }
        if (LOWORD(wp) == IDCANCEL) {
            EndDialog(dlg, 0);
            return TRUE;
        }
        return FALSE;
    case WM_DESTROY: IniDialogPos(dlg, 10, 0); return FALSE;
    default: return FALSE;
    }
}

// Builds the menu for the state of the graph at this moment and leaves it to the caller to
// destroy. Some entries are greyed by position, so those numbers must follow the order of entries
// in the two menu resources.
HMENU BuildGraphContextMenu(GraphReport* r, HWND w) {
    HMENU menu = LoadGraphMenu(IsPolar(r) ? "GRAPHMENUCIRC" : "GRAPHMENURECT", w);
    if (!menu) return nullptr;
    HMENU popup = GetSubMenu(menu, 0);
    if (!popup) {
        DestroyMenu(menu);
        return nullptr;
    }
    const bool traceSelected = IsTraceSelected(r) != 0;
    if (r->arrows) Retext(popup, kArrows, "Hide Arrows");
    if (!traceSelected) GreyPosition(popup, 2);
    // Deleting needs a target: one of a selected trace, tag, label or user grid keeps the entry
    // usable, the same kinds that DeletePicked tries.
    if (!traceSelected && !IsTagPicked(r) && !IsLabelPicked(r) && !IsUserGridPicked(r)) Disable(popup, kDelete);
    if (!r->tagHead) Disable(popup, kDeleteAllTags);
    if (IsEyeOrConstellation(r, 1)) {
        Disable(popup, kMarkAll);
        Disable(popup, kArrows);
        GreyPosition(popup, 2);
    }
    if (IsEyeOrConstellation(r, 2)) Disable(popup, kMarkAll);
    if (r->markerMode != 0)
        for (UINT id : {UINT(kZoomInRect), UINT(kZoomInPolar), UINT(kZoomOut), UINT(kAddLabel), UINT(kDelete), 329u})
            Disable(popup, id);
    // In a marker mode the command that started it stays usable as the way out, under a new text,
    // while the other marker command is greyed. This matches how DataMarker and MarkAll switch
    // themselves off.
    if (r->markerMode == 1) {
        Disable(popup, kMarkAll);
        Retext(popup, kDataMarker, "E&xit Marker Mode");
    } else if (r->markerMode == 2) {
        Disable(popup, kDataMarker);
        Retext(popup, kMarkAll, "E&xit Marker Mode");
    }
    if (IsPropertyDialogOpen()) {
        GreyPosition(popup, 2);
        if (IsPolar(r)) {
            GreyPosition(popup, 5);
            GreyPosition(popup, 11);
        }
        for (UINT id :
             {UINT(kDataMarker), UINT(kMarkAll), UINT(kArrows), UINT(kAddLabel), UINT(kDelete), UINT(kDeleteAllTags)})
            Disable(popup, id);
    }
    // Appended after the greying by position, so the positions used above are unaffected. The
    // host's hook comes last and receives the finished menu.
    if (bIsContourPlot(r)) AppendMenu(popup, MF_STRING, kContourValues, "Co&ntour Values");
    if (auto hook = Lib().callbacks.addGraphPopupItems) hook(popup, r);
    return menu;
}

void ShowGraphContextMenu(GraphReport* r, HWND w, int x, int y) {
    if (HMENU menu = BuildGraphContextMenu(r, w)) TrackGraphMenu(menu, POINT{x, y}, w);
}

// Asks before deleting the trace of a segment, or its whole family. The result is 0 if the segment
// has no trace, the user declines or the graph cannot be updated afterwards, and 1 otherwise.
int DeletePickedTrace(GraphReport* r, GraphDrawing* d, int segment) {
    if (!SelectTraceBySegment(r, segment)) return 0;
    const int index = r->selectedTrace;
    const int id = r->traces[index]->responseId;
    // Traces with the same responseId form a family. With ids 7, 7 and 9, picking the first counts
    // 2 and asks about the family; picking the last counts 1 and asks about one trace.
    int family = 0;
    if (r->responseCount > 0)
        for (int i = 0; i < r->traceCount; ++i) family += r->traces[i] && r->traces[i]->responseId == id;
    const char* question = family >= 2
                               ? "The trace belongs to a family of traces.\nDo you want to delete the family of "
                                 "traces?\nThis operation cannot be undone."
                               : "Do you want to delete the hilighted trace?\nThis operation cannot be undone.";
    if (MessageBox(GetHWNDFrame(), question, "Brevinor", MB_YESNO | MB_ICONQUESTION) != IDYES) return 0;
    // Done while the segment still exists, and the picks are cleared before the traces behind them
    // are freed.
    UnHiliteSegment(r, d);
    r->pickedSegment = r->secondPickedSegment = kNoSegment;
    auto remove = [&](int i) {
        // Out of the drawing first: its polylines borrow the trace's points.
        DeleteTraceFromGraphList(r, d, i, 0);
        if (Lib().callbacks.freeSingleTraceVector) Lib().callbacks.freeSingleTraceVector(r->traces[i]);
        // Closes the gap, so the used entries stay together at the front and the freed slot at the
        // end becomes null.
        for (int k = i; k + 1 < r->traceCount; ++k) r->traces[k] = r->traces[k + 1];
        r->traces[--r->traceCount] = nullptr;
    };
    if (family >= 2) {
        // The index stands still after a removal, because the next trace has moved into its place:
        // for ids 7, 7, 9 both removals happen at i = 0.
        for (int i = 0; i < r->traceCount;)
            if (r->traces[i] && r->traces[i]->responseId == id)
                remove(i);
            else
                ++i;
    } else {
        remove(index);
    }
    r->selectedTrace = -1;
    // The response record goes with its traces, and the later records move down by one.
    for (int k = 0; k < r->responseCount; ++k)
        if (r->responses[k].id == id) {
            for (int m = k; m + 1 < r->responseCount; ++m) r->responses[m] = r->responses[m + 1];
            --r->responseCount;
            break;
        }
    ReleaseUnusedYAxes(r);
    if (r->traceCount == 0 && r->responseCount == 0) {
        // Posted, not sent, so the window closes after the callers have finished with the report;
        // DeletePicked still writes to it on return.
        PostMessage(r->frame, WM_CLOSE, 0, 9999);
        return 1;
    }
    if (!UpdateGraphicsMDIWindow(r, 0)) {
        CloseGraphWindow(r->frame);
        return 0;
    }
    PaintTraceLegendWin(r);
    return 1;
}

// A new label with its text at a client pixel of the drawing child: its placing window shows
// there and follows the mouse until the next click.
int PlaceNewLabel(GraphDrawing* d, GraphReport* r, const char* text, int x, int y) {
    BeginWaitCursor();
    // AddLabel wants world coordinates, while the placing window below is positioned with the
    // client pixels as given.
    const POINT world = ClientToWorld(d->window, POINT{x, y});
    if (!AddLabel(d, r, text, world.x, world.y)) {
        EndWaitCursor();
        return 0;
    }
    // Relies on AddLabel putting the new label at the end of the list.
    LabelRecord* l = r->labels[r->labelCount - 1];
    if (!l->window || !IsWindow(l->window))
        l->window = ShowLabelWindowAt(d, r, l->text, x, y);
    else
        MoveLabelWindow(d, r, l->window, x, y);
    EndWaitCursor();
    UI().labelAdding = true;
    return 1;
}

// Asks for the text and then places the label at the given client pixel. Zeroing the request
// leaves the edit box empty and the second prompt unused, and mode 2 keeps the text from being
// read as a number.
int AddGraphLabel(GraphDrawing* d, GraphReport* r, int x, int y) {
    DataEntryRequest q{};
    std::snprintf(q.prompt, sizeof q.prompt, "%s", "Type The Label Text:");
    std::snprintf(q.caption, sizeof q.caption, "%s", "Add Label To Drawing");
    q.mode = 2;
    if (DialogBoxParam(nullptr, "DATA_ENTRY", GetHWNDFrame(), DataEntryDlgProc, LPARAM(&q)) != 1) return 0;
    if (!q.value[0]) {
        ErrorBox("Cannot add NULL label.");
        return 0;
    }
    return PlaceNewLabel(d, r, q.value, x, y);
}

// The way in for a caller that already has the text: no dialog is shown, and 0 is returned if the
// window has no valid report or drawing.
int BeginLabel(HWND child, const char* text, int x, int y) {
    GraphReport* r = ReportOfWindow(child);
    GraphDrawing* d = DrawingOfChild(child);
    if (!ValidPointer(r) || !d) return 0;
    return PlaceNewLabel(d, r, text, x, y);
}

// True means the id belongs to this function, even where the command then had nothing to do, as a
// grid command on a graph that is not polar. False leaves an unknown id to the caller.
bool GraphCommand(HWND w, GraphReport* r, GraphDrawing* d, UINT id, LPARAM lp) {
    switch (id) {
    case kZoomInRect:
    case kZoomInPolar: {
        ShowGraphStatus("Select area to zoom or hit 'Esc' to exit this option.");
        const int geometry = id == kZoomInRect ? 1 : 2;
        // A graph zoomed in the other geometry is brought back to full view first, so the two
        // kinds of zoom do not mix.
        if (r->zoomed && geometry != r->viewGeometry) ZoomOut(r);
        ArmZoom(w, r, geometry);
        return true;
    }
    case kZoomOut: ZoomOut(r); return true;
    case kPan:
        ShowGraphStatus("Use arrow keys to pan or hit 'Esc' to exit this option.");
        ArmPan(w);
        return true;
    case kDataMarker: DataMarker(w, r, d, lp); return true;
    case kMarkAll: MarkAll(w, r, d); return true;
    case kArrows: {
        // The new state is also written to the settings, not just applied to this graph.
        const int flag = r->arrows ? 0 : 1;
        WriteIniArrowFlag(flag);
        SetArrows(r, flag);
        return true;
    }
    case kGridImpedance:
    case kGridAdmittance:
    case kGridPolar:
    case kGridBoth:
        // 297, 298 and 299 give grid types 1, 2 and 3; 480 lies outside that run and is mapped to
        // 4 by hand.
        if (IsPolar(r)) SetInitGridType(r, id == kGridBoth ? 4 : int(id) - 296);
        return true;
    case kDeleteAllTags: DeleteAllTags(r, d); return true;
    case kDelete: DeletePicked(r, d); return true;
    case kContourValues: ContourValues(r, d); return true;
    case kAddLabel: {
        // Read before the text dialog opens, so mouse movement in the dialog does not shift the
        // label's place.
        POINT c;
        GetCursorPos(&c);
        ScreenToClient(w, &c);
        AddGraphLabel(d, r, c.x, c.y);
        return true;
    }
    case kProperties: {
        // On what lies under the point where the menu was opened.
        if (HWND dlg = PropertyDialogWindow()) {
            if (IsIconic(dlg)) ShowWindow(dlg, SW_RESTORE);
            SetFocus(dlg);
            return true;
        }
        ShowPropertiesAt(w, r, d, UI().menuPoint);
        return true;
    }
    case kPrint: PrintGraph(r->frame); return true;
    case kCopy: SendMessage(r->frame, WM_COMMAND, kCopy, 0); return true;
    default:
        if (id >= kTypeFirst && id <= kTypeLast) {
            TraceType(r, d, id);
            return true;
        }
        if (id >= kScaleFirst && id <= kScaleLast) {
            const int scale = int(id - kScaleFirst);
            // Choosing the scale already in use skips the repaint; otherwise the readouts are
            // refreshed before the legend is painted.
            if (scale != r->markerScale) {
                r->markerScale = scale;
                RefreshLegendReadouts(r);
                PaintTraceLegendWin(r);
            }
            return true;
        }
        return false;
    }
}

}  // namespace gw
