/*
 * Keeps a status bar in one of two layouts, a single message pane or a declared set of up to 16
 * panes. The declared count and widths are static, so they outlive a bar object and are shared by
 * all of them. DeclarePanes stores them and shows the declared set, SetPane then writes to a pane
 * by index, and both leave the rebuilding to ApplyLayout.
 */
#include "statuspane.h"

namespace shell {

using namespace plat;

int CStatusPane::s_count = 1;
int CStatusPane::s_widths[kMaxPanes] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
UINT CStatusPane::s_ids[kMaxPanes] = {};
bool CStatusPane::s_multiple = false;

void CStatusPane::ResetForTests() {
    s_count = 1;
    for (int& w : s_widths) w = -1;
    for (UINT& id : s_ids) id = 0;
    s_multiple = false;
}

bool CStatusPane::CreatePane(FrameWnd* parent) {
    if (!Create(parent, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, IDW_STATUS_BAR)) return false;
    s_multiple = false;
    return SetIndicators(s_ids, 1) != 0;
}

void CStatusPane::DeclarePanes(int count, const int* widths) {
    // More panes than the table holds are cut to its size.
    if (count < 1) count = 1;
    if (count > kMaxPanes) count = kMaxPanes;
    s_count = count;
    for (int i = 0; i < kMaxPanes; ++i) {
        s_ids[i] = 0;
        s_widths[i] = -1;
    }
    for (int i = 0; i < count && widths; ++i) s_widths[i] = widths[i];
    ApplyLayout(true, false);
}

void CStatusPane::ApplyLayout(bool multiple, bool repaint) {
    // The count is checked as well as the mode, so declaring 5 panes after 3 rebuilds the bar
    // although it stays in multiple mode.
    if (multiple != s_multiple || GetCount() != s_count) {
        SetIndicators(s_ids, multiple ? s_count : 1);
        s_multiple = multiple;
    }
    if (multiple) {
        for (int i = 0; i < s_count; ++i) {
            if (s_widths[i] <= 0) continue;
            UINT id, style;
            int width;
            GetPaneInfo(i, id, style, width);
            SetPaneInfo(i, id, style, s_widths[i]);
        }
    }
    if (repaint) Invalidate();
}

LRESULT CStatusPane::SetPane(int index, int width, const char* text) {
    if (index < 0 || index >= GetCount() || GetCount() != s_count) return 0;
    if (width != 0) {
        UINT id, style;
        int w;
        GetPaneInfo(index, id, style, w);
        SetPaneInfo(index, id, style, width);
    }
    if (!text) return 0;
    // Text for pane 0 collapses the bar to the single message pane; any other index needs the
    // declared ones.
    ApplyLayout(index != 0, false);
    if (index >= GetCount()) return 0;
    return SetPaneText(index, text, TRUE);
}

}  // namespace shell
