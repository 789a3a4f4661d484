// The commands of a graph window: the context menu as it would show, the deletion of a trace and
// of a family of traces, a label through its text dialog, the trace type, Contour Values
// through its dialog; dialogs are answered through the layer's modal hook.
#include <cstring>

#include "graphfixture.h"
#include "plat/app/dialog.h"
#include "plat/msgbox.h"

namespace {

using namespace gt;
using namespace gw;

// The state and text of a menu item, found by command.
struct Item {
    bool disabled = false;
    std::string text;
};
Item ItemOf(HMENU m, UINT id) {
    Item out;
    const UINT state = GetMenuState(m, id, MF_BYCOMMAND);
    out.disabled = state != UINT(-1) && (state & (MF_GRAYED | MF_DISABLED)) != 0;
    char text[128] = "";
    GetMenuString(m, id, text, sizeof text, MF_BYCOMMAND);
    out.text = text;
    return out;
}
bool PositionGreyed(HMENU m, UINT position) {
    return (GetMenuState(m, position, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED)) != 0;
}

// A modal hook that types into a dialog's edits, then presses a button.
class DialogScript {
public:
    DialogScript(std::vector<std::pair<int, std::string>> texts, std::vector<int> presses)
        : texts_(std::move(texts)), presses_(std::move(presses)) {
        previous_ = SetModalHook([this](const ModalRequest& req) -> int {
            requests.push_back(req);
            if (req.kind == ModalRequest::MessageBox) return IDOK;
            if (HWND d = CurrentModalDialog())
                for (const auto& [id, text] : texts_) SetDlgItemText(d, id, text.c_str());
            if (presses_.empty()) return int(IDCANCEL);
            const int p = presses_.front();
            presses_.erase(presses_.begin());
            return p;
        });
    }
    ~DialogScript() { SetModalHook(previous_); }
    std::vector<ModalRequest> requests;
    std::vector<std::string> Boxes() const {
        std::vector<std::string> out;
        for (const ModalRequest& r : requests)
            if (r.kind == ModalRequest::MessageBox) out.push_back(r.text);
        return out;
    }

private:
    std::vector<std::pair<int, std::string>> texts_;
    std::vector<int> presses_;
    ModalHook previous_;
};

class GraphCommands : public GraphHost {
protected:
    GraphReport* Three(int sharedId) {
        GraphReport* r = NewReport();
        for (int i = 0; i < 3; ++i) {
            TraceVector* t = AddTrace(r, {{0, 1, 2, 3}, {double(i), double(i + 1), double(i), double(i + 2)}, 1, "t"});
            t->responseId = i == 2 ? 7 : sharedId;
        }
        r->responseCount = 2;
        r->responses[0].id = sharedId;
        r->responses[1].id = 7;
        return r;
    }
    void Command(GraphReport* r, UINT id) { SendMessage(r->graphicChild, WM_COMMAND, id, 0); }
    // The popup as the right button would show it.
    HMENU Popup(GraphReport* r) {
        HMENU menu = BuildGraphContextMenu(r, r->graphicChild);
        if (!menu) return nullptr;
        menus.push_back(menu);
        return GetSubMenu(menu, 0);
    }
    void TearDown() override {
        for (HMENU m : menus) DestroyMenu(m);
        GraphHost::TearDown();
    }
    std::vector<HMENU> menus;
};

TEST_F(GraphCommands, ContextMenuFollowsTheGraphsState) {
    GraphReport* r = Three(1);
    ASSERT_NE(Open(r), nullptr);
    HMENU m = Popup(r);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GetMenuItemCount(m), 13);
    EXPECT_TRUE(PositionGreyed(m, 2));  // Trace Type without a selected trace
    EXPECT_TRUE(ItemOf(m, 495).disabled);
    EXPECT_TRUE(ItemOf(m, 481).disabled);  // no tags
    EXPECT_FALSE(ItemOf(m, 243).disabled);
    EXPECT_EQ(ItemOf(m, 300).text, "&Arrows");
    // A selected trace, the arrows shown and the data marker on.
    SendMessage(r->graphicChild, WM_COMMAND, 300, 0);
    SendMessage(r->graphicChild, WM_COMMAND, 258, 0);
    ASSERT_EQ(r->markerMode, 1);
    m = Popup(r);
    EXPECT_FALSE(PositionGreyed(m, 2));
    EXPECT_EQ(ItemOf(m, 300).text, "Hide Arrows");
    EXPECT_EQ(ItemOf(m, 258).text, "E&xit Marker Mode");
    for (UINT id : {243u, 266u, 15001u, 495u, 327u}) EXPECT_TRUE(ItemOf(m, id).disabled) << id;
    // A contour plot offers its levels.
    ContourSet set{};
    ContourSet* sets[1] = {&set};
    r->contourSets = sets;
    r->contourSetCount = 1;
    m = Popup(r);
    EXPECT_EQ(ItemOf(m, 494).text, "Co&ntour Values");
    r->contourSets = nullptr;
    r->contourSetCount = 0;
}

TEST_F(GraphCommands, PolarMenuHasMarkerScaleAndGrids) {
    GraphReport* r = NewSmithReport(1, "chart");
    ASSERT_NE(Open(r), nullptr);
    static int hooked;
    hooked = 0;
    GraphCallbacks cb = Lib().callbacks;
    cb.addGraphPopupItems = [](HMENU popup, GraphReport*) {
        return ++hooked, AppendMenu(popup, MF_STRING, 9000, "Host");
    };
    InitializeGraphicCallBacks(&cb);
    HMENU m = Popup(r);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(GetMenuItemCount(m), 16);  // 15 of its own and the host's
    EXPECT_EQ(ItemOf(m, 244).text, "Zoom &In");
    EXPECT_EQ(ItemOf(m, 9000).text, "Host");
    // The grid commands set the chart's grid type; both grids are kept as impedance.
    Command(r, 298);
    EXPECT_EQ(r->smithGridType, 2);
    Command(r, 480);
    EXPECT_EQ(r->smithGridType, 1);
    // The marker scale.
    Command(r, 468);
    EXPECT_EQ(r->markerScale, 3);
}

// Three traces of which two carry one response: deleting one of the two asks the family
// question and takes both with their response; the third asks the single question.
TEST_F(GraphCommands, DeletingATraceOfAFamilyTakesTheFamily) {
    GraphReport* r = Three(1);
    ASSERT_NE(Open(r), nullptr);
    ModalRecorder boxes;
    boxes.answers = {IDYES};
    EXPECT_EQ(DeletePickedTrace(r, Drawing(r), r->traces[1]->segments[kSegRect]), 1);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text,
              "The trace belongs to a family of traces.\nDo you want to delete the family of traces?\nThis operation "
              "cannot be undone.");
    EXPECT_EQ(boxes.requests[0].caption, "Brevinor");
    EXPECT_EQ(boxes.requests[0].type, UINT(MB_YESNO | MB_ICONQUESTION));
    ASSERT_EQ(r->traceCount, 1);
    EXPECT_EQ(r->traces[0]->responseId, 7);
    EXPECT_EQ(r->traces[1], nullptr);
    ASSERT_EQ(r->responseCount, 1);
    EXPECT_EQ(r->responses[0].id, 7);
    EXPECT_EQ(r->selectedTrace, -1);
    // No: nothing goes.
    boxes.answers = {IDNO};
    EXPECT_EQ(DeletePickedTrace(r, Drawing(r), r->traces[0]->segments[kSegRect]), 0);
    EXPECT_EQ(r->traceCount, 1);
    EXPECT_EQ(boxes.requests.back().text,
              "Do you want to delete the hilighted trace?\nThis operation cannot be undone.");
}

// The last trace of a graph without responses: its window closes.
TEST_F(GraphCommands, DeletingTheOnlyTraceClosesTheWindow) {
    GraphReport* r = NewReport();
    AddTrace(r, {{0, 1, 2}, {1, 2, 3}});
    HWND frame = Open(r);
    ASSERT_NE(frame, nullptr);
    ModalRecorder boxes;
    boxes.answers = {IDYES};
    Mouse(r, WM_LBUTTONDOWN,
          ToPixel(r, (r->traces[0]->screenPoints[0] + r->traces[0]->screenPoints[2]) / 2,
                  (r->traces[0]->screenPoints[1] + r->traces[0]->screenPoints[3]) / 2));
    ASSERT_NE(r->pickedSegment, kNoSegment);
    Key(r, VK_DELETE);
    PumpMessages();
    EXPECT_FALSE(IsWindow(frame));
}

TEST_F(GraphCommands, DeleteWithNothingPickedSaysWhatItNeeds) {
    GraphReport* r = Three(1);
    ASSERT_NE(Open(r), nullptr);
    statusTexts.clear();
    Key(r, VK_DELETE);
    ASSERT_FALSE(statusTexts.empty());
    EXPECT_EQ(statusTexts.back(), "Select a tag, label, user defined grid or trace to delete.");
}

// Add Label asks for the text; the label then follows the mouse until the click.
TEST_F(GraphCommands, AddLabelTakesItsTextFromTheDialog) {
    GraphReport* r = Three(1);
    ASSERT_NE(Open(r), nullptr);
    {
        DialogScript typed({{1215, "Resonance"}}, {IDOK});
        EXPECT_EQ(AddGraphLabel(Drawing(r), r, 200, 150), 1);
        ASSERT_FALSE(typed.requests.empty());
        EXPECT_EQ(typed.requests[0].templateName, "DATA_ENTRY");
        EXPECT_EQ(typed.requests[0].caption, "Add Label To Drawing");
    }
    ASSERT_EQ(r->labelCount, 1);
    EXPECT_STREQ(r->labels[0]->text, "Resonance");
    EXPECT_TRUE(UI().labelAdding);
    Mouse(r, WM_MOUSEMOVE, POINT{260, 180});
    Mouse(r, WM_LBUTTONUP, POINT{260, 180});
    EXPECT_FALSE(UI().labelAdding);
    const POINT at = ToWorld(r, 260, 180);
    EXPECT_EQ(r->labels[0]->x, at.x);
    EXPECT_NE(r->labels[0]->segment, kNoSegment);
    // An empty text is refused; Cancel adds nothing.
    {
        DialogScript empty({{1215, ""}}, {IDOK});
        EXPECT_EQ(AddGraphLabel(Drawing(r), r, 10, 10), 0);
        EXPECT_EQ(empty.Boxes(), (std::vector<std::string>{"Cannot add NULL label."}));
    }
    {
        DialogScript cancelled({{1215, "never"}}, {IDCANCEL});
        EXPECT_EQ(AddGraphLabel(Drawing(r), r, 10, 10), 0);
    }
    EXPECT_EQ(r->labelCount, 1);
}

TEST_F(GraphCommands, TraceTypeChangesTheSelectedTrace) {
    GraphReport* r = Three(1);
    ASSERT_NE(Open(r), nullptr);
    statusTexts.clear();
    Command(r, 457);
    EXPECT_EQ(statusTexts.back(), "Select a trace to change the trace type.");
    SendMessage(r->graphicChild, WM_COMMAND, 258, 0);  // the marker selects the first trace
    Key(r, VK_RIGHT);
    ASSERT_EQ(r->selectedTrace, 0);
    Command(r, 457);
    EXPECT_EQ(r->traces[0]->drawKind, 1);
    // The marker stays on its trace and point through the rebuild.
    EXPECT_EQ(r->selectedTrace, 0);
    EXPECT_EQ(r->selectedPoint, 1);
    EXPECT_NE(r->markerSegment, kNoSegment);
    r->traces[0]->drawKind = 10;
    Command(r, 456);
    EXPECT_EQ(statusTexts.back(), "Trace type cannot be changed for circular/arc/region data.");
}

// Contour Values: the levels typed become the set's, and the contour traces are made again.
TEST_F(GraphCommands, ContourValuesTakesTheTypedLevels) {
    std::vector<double> g;
    for (int i = 0; i <= 20; ++i) g.push_back(-2 + 0.2 * i);
    std::vector<std::vector<double>> z;
    std::vector<double*> rows;
    for (double x : g) {
        z.emplace_back();
        for (double y : g) z.back().push_back(x * x + y * y);
    }
    for (auto& row : z) rows.push_back(row.data());
    GraphReport* r = NewReport();
    ContourSet set{};
    set.x = g.data();
    set.xCount = int(g.size());
    set.y = g.data();
    set.yCount = int(g.size());
    set.z = rows.data();
    set.yAxis = 1;
    set.levelCount = 1;
    set.levels = static_cast<double*>(GetMem(sizeof(double)));
    set.levels[0] = 7;  // the level 1
    ContourSet* sets[1] = {&set};
    r->contourSets = sets;
    r->contourSetCount = 1;
    GraphCallbacks cb = Lib().callbacks;
    cb.allocContourTrace = [](GraphReport* rep, int points) {
        auto* t = static_cast<TraceVector*>(GetMem(sizeof(TraceVector)));
        t->pointCount = points;
        t->style.width = -1;
        rep->traces[rep->traceCount] = t;
        return 1;
    };
    InitializeGraphicCallBacks(&cb);
    ASSERT_EQ(GetContourTraces(r, 0), 1);
    ASSERT_EQ(r->traceCount, 1);
    ASSERT_NE(Open(r), nullptr);
    {
        // A zero interval is refused and the dialog stays for Cancel.
        DialogScript zero({{1756, "1"}, {1757, "6"}, {1758, "0"}}, {IDOK, IDCANCEL});
        Command(r, 494);
        EXPECT_EQ(zero.Boxes(), (std::vector<std::string>{"The contour interval must be a number greater than 0."}));
        EXPECT_EQ(set.levelCount, 1);
    }
    {
        DialogScript typed({{1756, "1"}, {1757, "6"}, {1758, "2.5"}}, {IDOK});
        Command(r, 494);
    }
    ASSERT_EQ(set.levelCount, 3);
    EXPECT_EQ(set.levels[0], 1.0);
    EXPECT_EQ(set.levels[1], 3.5);
    EXPECT_EQ(set.levels[2], 6.0);
    // Offsets 1, 3.5 and 6 below the top value 8: the circles of 7, 4.5 and 2.
    ASSERT_EQ(r->traceCount, 3);
    EXPECT_STREQ(r->traces[0]->sweepText, "7.000e+00");
    EXPECT_STREQ(r->traces[2]->sweepText, "2.000e+00");
    CloseGraphWindow(r->frame);
    FreeMem(set.levels);
}

}  // namespace
