// Graph windows on a real display: the user's clicks, drags and keys, sent through the X
// server, pick a trace, place and drag a label, make a pair tag and drag its end, walk the data
// marker, zoom by a rubber band and back, colour a trace in the Properties dialog (once as the
// default), open it for the part a double click picks, choose context menu commands, pan a
// zoomed chart by keys and its scroll bar, offer the installed fonts on the font page and print
// to a CUPS printer or to a PDF file the user names.
#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <array>
#include <filesystem>

#include "cupsserver.h"
#include "graphfixture.h"
#include "plat/app/gadgets.h"
#include "xdriver.h"

namespace {

using namespace gt;
using namespace gw;

class GraphOnDisplay : public GraphHost {
protected:
    bool OnDisplay() const override { return true; }
    void SetUp() override {
        GraphHost::SetUp();
        r = NewReport();
        AddTrace(r, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {0, 1, 4, 9, 16, 25, 36, 49, 64, 81, 100}, 1, "square"});
        AddTrace(r, {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, {50, 40, 45, 30, 35, 20, 25, 10, 15, 0, 5}, 1, "zigzag"});
        ASSERT_NE(Open(r, 700, 520), nullptr);
    }
    // The screen point of a world point of the drawing, asked on the UI thread.
    POINT Screen(xdrv::Driver& d, int x, int y) {
        return d.query<POINT>([&] {
            POINT p = ToPixel(r, x, y);
            ClientToScreen(r->graphicChild, &p);
            return p;
        });
    }
    // The screen point of a data value of the rectangular plot, by the axes' mapping.
    POINT Data(xdrv::Driver& d, double x, double y) {
        const POINT w = d.query<POINT>([&] {
            const AxisRecord* xa = r->axes[0];
            const AxisRecord* ya = r->axes[1];
            return POINT{int(r->plotRect[0] +
                             (x - xa->minimum) / (xa->maximum - xa->minimum) * (r->plotRect[2] - r->plotRect[0])),
                         int(r->plotRect[1] +
                             (y - ya->minimum) / (ya->maximum - ya->minimum) * (r->plotRect[3] - r->plotRect[1]))};
        });
        return Screen(d, w.x, w.y);
    }
    POINT Point(xdrv::Driver& d, int trace, int i) {
        const std::int32_t* p = r->traces[trace]->screenPoints;
        return Screen(d, p[2 * i], p[2 * i + 1]);
    }
    // The Properties dialog of the second trace, opened by a double click on it, and its page shown.
    bool OpenTraceProperties(xdrv::Driver& d, HWND* dlg, HWND* page) {
        const POINT a = Point(d, 1, 4), b = Point(d, 1, 5);
        d.click((a.x + b.x) / 2, (a.y + b.y) / 2, 1, 2);
        if (!d.wait_window("Trace Properties")) return false;
        *dlg = d.query<HWND>([] { return static_cast<HWND>(PropertyDialogWindow()); });
        *page = ShownPage(d, *dlg);
        return *dlg && *page;
    }
    // The context menu of the plot, clicked again as a user would when the first right click
    // brought none (the window manager may still be handing over the focus).
    bool OpenContextMenu(xdrv::Driver& d, POINT at) {
        for (int tries = 0; tries < 3; ++tries) {
            d.click(at.x, at.y, 3);
            const bool shown = d.wait_ui(
                [] {
                    const QWidget* m = QApplication::activePopupWidget();
                    return m && m->isVisible();
                },
                5000);
            if (shown && d.settle()) return true;
        }
        return false;
    }
    // Runs the layer's own loop while the script drives the display.
    void Drive(const std::function<void(xdrv::Driver&)>& script) {
        bool done = false;
        xdrv::RunScript(
            [&](xdrv::Driver& d) {
                EXPECT_TRUE(d.wait_window("Graph Tests"));
                d.settle(300);
                script(d);
                d.on_ui([&] { done = true; });
            },
            [&] { xdrv::PumpUntil(done); }, 20000);
    }
    // The page the Properties dialog shows.
    static HWND ShownPage(xdrv::Driver& d, HWND dlg) {
        return d.query<HWND>([&] {
            const HWND tabs = GetDlgItem(dlg, 100);
            for (HWND c = GetWindow(tabs, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (IsWindowVisible(c)) return c;
            return HWND{};
        });
    }
    GraphReport* r = nullptr;
};

TEST_F(GraphOnDisplay, ClickPicksATraceAndAnotherClickLetsItGo) {
    Drive([&](xdrv::Driver& d) {
        const POINT a = Point(d, 1, 4), b = Point(d, 1, 5);
        d.click((a.x + b.x) / 2, (a.y + b.y) / 2);
        EXPECT_TRUE(d.wait_ui([&] { return r->pickedSegment == r->traces[1]->segments[kSegRect]; }));
        EXPECT_EQ(d.query<int>([&] { return r->selectedTrace; }), 1);
        const POINT empty =
            Screen(d, (r->plotRect[0] * 4 + r->plotRect[2]) / 5, (r->plotRect[1] * 4 + r->plotRect[3]) / 5);
        d.click(empty.x, empty.y - 40);
        EXPECT_TRUE(d.wait_ui([&] { return r->pickedSegment == kNoSegment; }));
    });
}

TEST_F(GraphOnDisplay, LabelIsPlacedByAClickAndDraggedByItsText) {
    Drive([&](xdrv::Driver& d) {
        const POINT at = Screen(d, 3000, 2500);
        d.on_ui([&] { BeginLabel(r->graphicChild, "Resonance", 5, 5); });
        d.move(at.x, at.y);
        d.settle(200);
        d.click(at.x, at.y);
        ASSERT_TRUE(
            d.wait_ui([&] { return r->markerMode == 0 && r->labels[0] && r->labels[0]->segment != kNoSegment; }));
        const RECT box = d.query<RECT>([&] {
            for (DrawingObject* o = Drawing(r)->first; o; o = o->next)
                if (o->segment == r->labels[0]->segment && o->kind == kText) {
                    POINT a = ToPixel(r, o->box[0], o->box[1]), b = ToPixel(r, o->box[2], o->box[3]);
                    ClientToScreen(r->graphicChild, &a);
                    ClientToScreen(r->graphicChild, &b);
                    return RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
                }
            return RECT{};
        });
        ASSERT_GT(box.right, box.left);
        const int gx = (box.left + box.right) / 2, gy = (box.top + box.bottom) / 2;
        const POINT before = d.query<POINT>([&] { return POINT{r->labels[0]->x, r->labels[0]->y}; });
        d.drag(gx, gy, gx + 120, gy + 60);
        EXPECT_TRUE(d.wait_ui([&] { return r->markerMode == 0 && r->labels[0]->x > before.x + 500; }));
        EXPECT_GT(d.query<int>([&] { return r->labels[0]->y; }), before.y + 300);
    });
}

TEST_F(GraphOnDisplay, DataMarkerWalksByKeysAndADragMakesAPairTag) {
    Drive([&](xdrv::Driver& d) {
        d.on_ui([&] { SendMessage(r->graphicChild, WM_COMMAND, 258, 0); });
        ASSERT_TRUE(d.wait_ui([&] { return r->markerMode == 1; }));
        const POINT start = Point(d, 0, 0);
        d.move(start.x, start.y);
        d.key("Right Right Right");
        EXPECT_TRUE(d.wait_ui([&] { return r->selectedPoint == 3; }));
        d.key("End");
        EXPECT_TRUE(d.wait_ui([&] { return r->selectedPoint == 10; }));
        d.key("Down");
        EXPECT_TRUE(d.wait_ui([&] { return r->selectedTrace == 1; }));
        d.key("Home");
        EXPECT_TRUE(d.wait_ui([&] { return r->selectedPoint == 0; }));
        // Press on the marker's point, let go over a later one: a tag of the pair.
        const POINT from = Point(d, 1, 0), to = Point(d, 1, 4);
        d.drag(from.x, from.y, to.x, to.y);
        ASSERT_TRUE(d.wait_ui([&] { return r->tagHead && r->tagHead->tag->kind == 1; }));
        EXPECT_EQ(d.query<int>([&] { return r->tagHead->tag->point2; }), 4);
        d.key("Escape");
        EXPECT_TRUE(d.wait_ui([&] { return r->markerMode == 0; }));
    });
}

TEST_F(GraphOnDisplay, RubberBandZoomsAndZoomOutGoesBack) {
    Drive([&](xdrv::Driver& d) {
        d.on_ui([&] { SendMessage(r->graphicChild, WM_COMMAND, 243, 0); });
        ASSERT_TRUE(d.wait_ui([&] { return UI().zoomArmed; }));
        const POINT a = Data(d, 2.0, 80.0), b = Data(d, 6.0, 30.0);
        d.drag(a.x, a.y, b.x, b.y);
        ASSERT_TRUE(d.wait_ui([&] { return r->zoomed == 1; }));
        const auto bounds = [&] {
            return std::vector<double>{r->axes[0]->minimum, r->axes[0]->maximum, r->axes[1]->minimum,
                                       r->axes[1]->maximum};
        };
        const std::vector<double> zoomed = d.query<std::vector<double>>(bounds);
        // Rounded outwards to whole intervals, but inside the whole plot.
        EXPECT_LE(zoomed[0], 2.1);
        EXPECT_GE(zoomed[1], 5.9);
        EXPECT_LT(zoomed[1] - zoomed[0], 6.0);
        EXPECT_LE(zoomed[2], 31.0);
        EXPECT_GE(zoomed[3], 79.0);
        EXPECT_LT(zoomed[3] - zoomed[2], 90.0);
        EXPECT_FALSE(d.query<bool>([&] { return UI().zoomArmed; }));
        d.on_ui([&] { SendMessage(r->graphicChild, WM_COMMAND, 266, 0); });
        ASSERT_TRUE(d.wait_ui([&] { return r->zoomed == 0; }));
        EXPECT_EQ(d.query<std::vector<double>>(bounds), (std::vector<double>{0, 10, 0, 100}));
    });
}

TEST_F(GraphOnDisplay, PressOnATagsMarkDragsItsEndAlongTheTrace) {
    Drive([&](xdrv::Driver& d) {
        d.on_ui([&] { SendMessage(r->graphicChild, WM_COMMAND, 258, 0); });
        ASSERT_TRUE(d.wait_ui([&] { return r->markerMode == 1; }));
        const POINT start = Point(d, 0, 0);
        d.move(start.x, start.y);
        d.key("Right Right Right d Right Right d Escape");
        ASSERT_TRUE(d.wait_ui([&] { return r->markerMode == 0 && r->tagHead && r->tagHead->tag->kind == 1; }));
        TagRecord* tag = d.query<TagRecord*>([&] { return r->tagHead->tag; });
        ASSERT_EQ(d.query<int>([&] { return tag->point1 * 100 + tag->point2; }), 305);
        // The first end's mark stands above its point.
        const POINT mark = d.query<POINT>([&] {
            const std::int32_t* p = r->traces[0]->screenPoints;
            return POINT{p[6], p[7] - 120};
        });
        const POINT from = Screen(d, mark.x, mark.y), to = Point(d, 0, 1);
        d.drag(from.x, from.y, to.x, to.y);
        EXPECT_TRUE(d.wait_ui([&] { return tag->point1 == 1; }));
        EXPECT_EQ(d.query<int>([&] { return tag->point2; }), 5);
        EXPECT_FALSE(d.query<bool>([&] { return TagDragging(); }));
    });
}

TEST_F(GraphOnDisplay, DoubleClickOpensPropertiesAndASwatchColoursTheTrace) {
    Drive([&](xdrv::Driver& d) {
        HWND dlg = nullptr, page = nullptr;
        ASSERT_TRUE(OpenTraceProperties(d, &dlg, &page));
        ASSERT_TRUE(d.click_dlg_item(page, 391));  // the red swatch
        EXPECT_TRUE(d.wait_ui([&] { return GetDlgItemInt(page, 402, nullptr, FALSE) == 255; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, 426));  // Apply
        EXPECT_TRUE(d.wait_ui([&] { return r->traces[1]->style.colour == RGB(255, 0, 0); }));
        ASSERT_TRUE(d.click_dlg_item(dlg, 2));  // Close
        EXPECT_TRUE(d.wait_ui([] { return IsPropertyDlg() == 0; }));
        EXPECT_EQ(d.query<COLORREF>([&] { return r->traces[1]->style.colour; }), RGB(255, 0, 0));
    });
}

// Save As Default keeps the colour chosen for the trace's number: the trace takes it at once, and
// the same trace of a graph opened afterwards is drawn in it; the other trace keeps its own.
TEST_F(GraphOnDisplay, SaveAsDefaultGivesTheNextGraphTheTracesColour) {
    const COLORREF first = r->traces[0]->style.colour;
    ASSERT_NE(r->traces[1]->style.colour, RGB(0, 128, 0));
    Drive([&](xdrv::Driver& d) {
        HWND dlg = nullptr, page = nullptr;
        ASSERT_TRUE(OpenTraceProperties(d, &dlg, &page));
        ASSERT_TRUE(d.click_dlg_item(page, 394));  // the green swatch
        EXPECT_TRUE(d.wait_ui([&] { return GetDlgItemInt(page, 403, nullptr, FALSE) == 128; }));
        ASSERT_TRUE(d.click_dlg_item(dlg, 428));  // Save As Default
        EXPECT_TRUE(d.wait_ui([&] { return r->traces[1]->style.colour == RGB(0, 128, 0); }));
        ASSERT_TRUE(d.click_dlg_item(dlg, 2));  // Close
        EXPECT_TRUE(d.wait_ui([] { return IsPropertyDlg() == 0; }));
    });
    GraphReport* next = NewReport();
    AddTrace(next, {{0, 1, 2}, {0, 1, 2}, 1, "one"});
    AddTrace(next, {{0, 1, 2}, {2, 1, 0}, 1, "two"});
    ASSERT_NE(Open(next), nullptr);
    EXPECT_EQ(next->traces[1]->style.colour, RGB(0, 128, 0));
    EXPECT_EQ(next->traces[0]->style.colour, first);
    CloseGraphWindow(next->frame);
}

// A double click on a part of the chart picks that part, whichever was picked before: the
// Properties dialog opens for it and is named after it.
TEST_F(GraphOnDisplay, ADoubleClickPicksThePartUnderIt) {
    Drive([&](xdrv::Driver& d) {
        const std::array<int, 4> plot = d.query<std::array<int, 4>>([&] {
            return std::array<int, 4>{r->plotRect[0], r->plotRect[1], r->plotRect[2], r->plotRect[3]};
        });
        const POINT a = Point(d, 1, 4), b = Point(d, 1, 5);
        // The plot's bottom edge, its left edge, a minor grid line clear of the traces, an empty
        // place of the plot, the second trace between two of its points, the bottom edge again.
        const std::pair<POINT, const char*> parts[] = {
            {Screen(d, (plot[0] + plot[2]) / 2, plot[1]), "X Axis Properties"},
            {Screen(d, plot[0], (plot[1] + plot[3]) / 2), "Y Axis Properties"},
            {Data(d, 4.5, 90), "Minor Grid Properties"},
            {Data(d, 4.5, 80), "Contrast Properties"},
            {POINT{(a.x + b.x) / 2, (a.y + b.y) / 2}, "Trace Properties (zigzag)"},
            {Screen(d, (plot[0] + plot[2]) / 2, plot[1]), "X Axis Properties"},
        };
        for (const auto& [at, caption] : parts) {
            SCOPED_TRACE(caption);
            d.click(at.x, at.y, 1, 2);
            ASSERT_TRUE(d.wait_window("Properties"));
            const HWND dlg = d.query<HWND>([] { return static_cast<HWND>(PropertyDialogWindow()); });
            EXPECT_EQ(d.query<std::string>([&] { return GetWindowTextString(dlg); }).rfind(caption, 0), 0u)
                << d.query<std::string>([&] { return GetWindowTextString(dlg); });
            ASSERT_TRUE(d.click_dlg_item(dlg, 2));  // Close
            ASSERT_TRUE(d.wait_ui([] { return IsPropertyDlg() == 0; }));
            ASSERT_TRUE(d.wait_no_window("Properties"));
        }
    });
}

// Properties from the context menu, on the trace picked: the colour page shows each swatch in its
// colour on the screen, and the red one colours the trace.
TEST_F(GraphOnDisplay, PropertiesFromTheContextMenuShowTheSwatchesInTheirColours) {
    Drive([&](xdrv::Driver& d) {
        const POINT a = Point(d, 1, 4), b = Point(d, 1, 5);
        const POINT on{(a.x + b.x) / 2, (a.y + b.y) / 2};
        d.click(on.x, on.y);
        ASSERT_TRUE(d.wait_ui([&] { return r->selectedTrace == 1; }));
        ASSERT_TRUE(OpenContextMenu(d, on));
        d.key("r");
        ASSERT_TRUE(d.wait_window("Trace Properties"));
        ASSERT_TRUE(d.wait_placed("Trace Properties"));
        const HWND dlg = d.query<HWND>([] { return static_cast<HWND>(PropertyDialogWindow()); });
        ASSERT_NE(dlg, nullptr);
        const HWND page = ShownPage(d, dlg);
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(d.wait_painted(page));
        // The middle of a swatch as the screen shows it.
        auto shown = [&](int id) {
            const POINT c = d.query<POINT>([&] {
                RECT rc{};
                GetWindowRect(GetDlgItem(page, id), &rc);
                return POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
            });
            const std::vector<unsigned long> px = d.pixels(c.x, c.y, 1, 1);
            return px.empty() ? ~0ul : px[0] & 0xFFFFFFul;
        };
        const std::pair<int, unsigned long> swatches[] = {
            {386, 0x000000}, {390, 0xFFFFFF}, {391, 0xFF0000}, {389, 0x800000}, {392, 0xFF00FF}};
        for (const auto& [id, rgb] : swatches) EXPECT_EQ(shown(id), rgb) << "swatch " << id << std::hex;
        ASSERT_TRUE(d.click_dlg_item(page, 391));  // the red swatch
        ASSERT_TRUE(d.click_dlg_item(dlg, 426));   // Apply
        EXPECT_TRUE(d.wait_ui([&] { return r->traces[1]->style.colour == RGB(255, 0, 0); }));
        ASSERT_TRUE(d.click_dlg_item(dlg, 2));  // Close
        EXPECT_TRUE(d.wait_ui([] { return IsPropertyDlg() == 0; }));
    });
}

// The context menu from the right button, its commands chosen by their letters.
TEST_F(GraphOnDisplay, ContextMenuCommandsByTheirLetters) {
    Drive([&](xdrv::Driver& d) {
        const POINT at = Data(d, 5.0, 90.0);
        ASSERT_TRUE(OpenContextMenu(d, at));
        d.key("i");
        EXPECT_TRUE(d.wait_ui([&] { return UI().zoomArmed; }));
        d.key("Escape");
        EXPECT_TRUE(d.wait_ui([&] { return !UI().zoomArmed; }));
        ASSERT_TRUE(OpenContextMenu(d, at));
        d.key("d");
        EXPECT_TRUE(d.wait_ui([&] { return r->markerMode == 1; }));
        d.key("Escape");
        EXPECT_TRUE(d.wait_ui([&] { return r->markerMode == 0; }));
    });
}

// A chart zoomed by a window is panned by its arrow keys and by dragging a scroll bar's thumb.
class PolarOnDisplay : public GraphOnDisplay {
protected:
    void SetUp() override {
        GraphHost::SetUp();
        r = NewSmithReport(3, "Zoomed chart");
        ASSERT_NE(Open(r, 700, 520), nullptr);
    }
    std::vector<int> Window(xdrv::Driver& d) {
        return d.query<std::vector<int>>([&] { return std::vector<int>(r->fullExtents, r->fullExtents + 4); });
    }
};

TEST_F(PolarOnDisplay, WindowZoomThenPanByKeysAndByTheScrollBar) {
    Drive([&](xdrv::Driver& d) {
        d.on_ui([&] { SendMessage(r->graphicChild, WM_COMMAND, 244, 0); });
        ASSERT_TRUE(d.wait_ui([&] { return UI().zoomArmed; }));
        const POINT a = Screen(d, -2000, 2000), b = Screen(d, -500, 800);
        d.drag(a.x, a.y, b.x, b.y);
        ASSERT_TRUE(d.wait_ui([&] { return r->zoomed == 1; }));
        const std::vector<int> zoomed = Window(d);
        const int w = zoomed[2] - zoomed[0];
        EXPECT_NEAR(w, 1500, 30);
        d.on_ui([&] { SendMessage(r->graphicChild, WM_COMMAND, 353, 0); });
        d.key("Right");
        EXPECT_TRUE(d.wait_ui([&] { return r->fullExtents[0] == zoomed[0] + w; }));
        d.key("Escape");
        // The horizontal bar along the view's bottom: its thumb dragged to the right.
        const RECT view = d.query<RECT>([&] {
            RECT rc;
            GetWindowRect(r->graphicChild, &rc);
            return rc;
        });
        const std::vector<int> before = Window(d);
        const int pos = d.query<int>([&] { return GetScrollPos(r->graphicChild, SB_HORZ); });
        int lo = 0, hi = 0;
        d.on_ui([&] { GetScrollRange(r->graphicChild, SB_HORZ, &lo, &hi); });
        const int track = view.right - view.left - 2 * 17 - 17;
        const int thumbX = view.left + 17 + track * (pos - lo) / std::max(1, hi - lo) + 4;
        const int barY = view.bottom - 9;
        d.drag(thumbX, barY, thumbX + 120, barY);
        EXPECT_TRUE(d.wait_ui([&] { return r->fullExtents[0] > before[0]; }));
        EXPECT_EQ(d.query<int>([&] { return r->fullExtents[2] - r->fullExtents[0]; }), w);
    });
}

}  // namespace

// The font page of a part's Properties, reached by a double click on the axis and a click on
// its tab, offers the faces that are installed and the styles of the face shown.
TEST_F(GraphOnDisplay, TheFontPageOffersTheInstalledFaces) {
    Drive([&](xdrv::Driver& d) {
        const POINT axis = Data(d, 5.0, 0.0);
        d.click(axis.x, axis.y + 3, 1, 2);
        ASSERT_TRUE(d.wait_window("Properties"));
        const HWND dlg = d.query<HWND>([] { return static_cast<HWND>(PropertyDialogWindow()); });
        ASSERT_NE(dlg, nullptr);
        const HWND tabs = d.query<HWND>([&] { return GetDlgItem(dlg, 100); });
        const POINT font = d.query<POINT>([&] {
            RECT h{};
            SendMessage(tabs, TABM_GETITEMRECT, 1, LPARAM(&h));
            POINT p{(h.left + h.right) / 2, (h.top + h.bottom) / 2};
            ClientToScreen(tabs, &p);
            return p;
        });
        d.click(font.x, font.y);
        ASSERT_TRUE(d.wait_ui([&] { return SendMessage(tabs, TABM_GETCURRENT, 0, 0) == 1; }));
        const HWND page = d.query<HWND>([&] {
            for (HWND c = GetWindow(tabs, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (IsWindowVisible(c)) return c;
            return HWND{};
        });
        auto entries = [&](int id) {
            return d.query<std::vector<std::string>>([&] {
                std::vector<std::string> out;
                const int n = int(SendDlgItemMessage(page, id, CB_GETCOUNT, 0, 0));
                for (int i = 0; i < n; ++i) {
                    char text[64] = "";
                    SendDlgItemMessage(page, id, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
                    out.push_back(text);
                }
                return out;
            });
        };
        const std::vector<std::string> faces = entries(413);
        for (const char* want : {"Arial", "DejaVu Sans", "Liberation Serif"})
            EXPECT_NE(std::find(faces.begin(), faces.end(), want), faces.end()) << want;
        EXPECT_GT(faces.size(), 4u);
        // The styles listed are those of the face shown, as the font database has them.
        const std::vector<std::string> styles = entries(414);
        EXPECT_NE(std::find(styles.begin(), styles.end(), "Bold"), styles.end());
        ASSERT_TRUE(d.click_dlg_item(dlg, 2));  // Close
        EXPECT_TRUE(d.wait_ui([] { return IsPropertyDlg() == 0; }));
    });
}

// The graph's Print goes to the system's default printer, a CUPS queue here, and the printed
// file holds the graph's texts.
TEST_F(GraphOnDisplay, PrintFromTheContextMenuGoesToTheCupsPrinter) {
    brvtest::CupsServer cups;
    if (!cups.why().empty()) GTEST_SKIP() << cups.why();
    Drive([&](xdrv::Driver& d) {
        ASSERT_TRUE(OpenContextMenu(d, Data(d, 5.0, 90.0)));
        d.key("p");
        // The job is with the printer once its "Printing..." box has come and gone.
        EXPECT_TRUE(d.wait_ui([&] { return FindWindow(nullptr, "Printing...    ") == nullptr; }, 15000));
    });
    const std::string pdf = cups.WaitForPrinted("TOLVEX CORPORATION", 30000);
    ASSERT_NE(pdf, "");
    const std::string text = Shell("pdftotext '" + pdf + "' -");
    for (const char* want : {"square", "zigzag"}) EXPECT_NE(text.find(want), std::string::npos) << want << text;
    if (!HasFailure()) std::filesystem::remove(pdf);
}

// With no system printer the graph's Print goes to the PDF printer, which asks for the file's
// name; the file named holds the graph's texts and no picture of the page.
TEST_F(GraphOnDisplay, PrintWithNoPrinterAsksForTheFileItWrites) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("brvgraphpdf" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::string pdf = (folder / "named by the user.pdf").string();
    ::unsetenv("BREVINOR_PRINT_DIR");
    Drive([&](xdrv::Driver& d) {
        ASSERT_TRUE(OpenContextMenu(d, Data(d, 5.0, 90.0)));
        d.key("p");
        ASSERT_TRUE(d.wait_window("Print to File"));
        ASSERT_TRUE(d.wait_placed("Print to File"));
        d.type(pdf);
        d.key("Return");
        EXPECT_TRUE(
            d.wait_ui([&] { return FindWindow(nullptr, "Printing...    ") == nullptr && fs::exists(pdf); }, 15000));
    });
    const std::string text = Shell("pdftotext '" + pdf + "' -");
    const std::string images = Shell("pdfimages -list '" + pdf + "' | tail -n +3");
    for (const char* want : {"square", "zigzag"}) EXPECT_NE(text.find(want), std::string::npos) << want << text;
    EXPECT_EQ(images, "");
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// On a Smith chart in data-marker mode, with a tag set by a click, the read-out boxes (the cursor's
// values, the frequency, the tag's) stand clear of the chart, of every label it draws and of each
// other; the cursor's box shows the values of the point under the mouse alone, not those of the
// points it passed before.
TEST_F(PolarOnDisplay, TheReadOutsStandClearOfTheChartAndShowOnlyTheirOwnValues) {
    Drive([&](xdrv::Driver& d) {
        d.on_ui([&] { SendMessage(r->graphicChild, WM_COMMAND, 258, 0); });
        ASSERT_TRUE(d.wait_ui([&] { return r->markerMode == 1; }));
        const POINT tag = Point(d, 0, 12);
        d.move(tag.x, tag.y);
        d.click(tag.x, tag.y);
        ASSERT_TRUE(d.wait_ui([&] { return r->tagHead && r->tagHead->tag->window; }));
        struct Box {
            std::string what;
            RECT at;
        };
        const auto boxes = d.query<std::vector<Box>>([&] {
            std::vector<Box> out;
            for (const DrawingObject* o = Drawing(r)->first; o; o = o->next) {
                const auto* t = static_cast<const TextPayload*>(o->payload);
                if (o->kind != kText || !o->visible || !t->text || !t->text[0]) continue;
                const POINT a = ToPixel(r, t->left, t->top), b = ToPixel(r, t->right, t->bottom);
                out.push_back({std::string("label ") + t->text,
                               RECT{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}});
            }
            const int R = Lib().polarRadius;
            const POINT a = ToPixel(r, -R, R), b = ToPixel(r, R, -R);
            out.push_back({"chart", RECT{a.x, a.y, b.x, b.y}});
            for (HWND c = GetWindow(r->graphicChild, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                if (!IsWindowVisible(c)) continue;
                RECT w;
                GetWindowRect(c, &w);
                MapWindowPoints(nullptr, r->graphicChild, reinterpret_cast<POINT*>(&w), 2);
                char cls[64] = "";
                GetClassName(c, cls, sizeof cls);
                out.push_back({std::string("box ") + cls, w});
            }
            return out;
        });
        const auto meet = [](const RECT& a, const RECT& b) {
            return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
        };
        int readouts = 0;
        for (size_t i = 0; i < boxes.size(); ++i) {
            if (boxes[i].what.rfind("box ", 0) != 0) continue;
            ++readouts;
            for (size_t j = 0; j < boxes.size(); ++j) {
                if (j == i) continue;
                EXPECT_FALSE(meet(boxes[i].at, boxes[j].at)) << boxes[i].what << " covers " << boxes[j].what;
            }
        }
        EXPECT_EQ(readouts, 3) << "the cursor's, the frequency's and the tag's";
        // The mouse over one point, over another, and back: the box reads as it read the first time.
        HWND floating =
            d.query<HWND>([&] { return static_cast<HWND>(GetProp(r->graphicChild, KTI_PROP_FLOAT_CURSOR_WIN)); });
        ASSERT_TRUE(floating);
        const POINT a = Point(d, 0, 4), b = Point(d, 0, 26);
        auto image = [&] { return d.query<QImage>([&] { return GetWindowImage(floating)->copy(); }); };
        const QImage before = image();
        d.move(a.x, a.y);
        ASSERT_TRUE(d.wait_ui([&] { return GetWindowImage(floating)->copy() != before; }));
        const QImage first = image();
        d.move(b.x, b.y);
        ASSERT_TRUE(d.wait_ui([&] { return GetWindowImage(floating)->copy() != first; }));
        d.move(a.x, a.y);
        EXPECT_TRUE(d.wait_ui([&] { return GetWindowImage(floating)->copy() == first; }))
            << "the values of the point passed are gone";
        if (HasFailure()) d.save_screen(BRV_BINARY_DIR "/graphs_x_readouts.png");
    });
}
