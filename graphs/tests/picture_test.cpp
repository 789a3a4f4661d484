// Graph windows rendered offscreen and compared pixel for pixel with the reference pictures in
// tests/data (GRAPH_WRITE_PICTURES=1 writes them anew; a failing run leaves its own pictures
// in the build's testpictures folder). The fixture fixes the clock, the settings and the sizes.
#include <cmath>

#include "graphfixture.h"

namespace {

using namespace gt;
using namespace gw;

// The builders only fill a report. Each test then opens it, makes further changes where it needs
// them, and takes the picture last.
class Pictures : public GraphHost {
protected:
    // Each value is computed from its index, so rounding errors do not add up along the range;
    // Range(41, 1, 0.25) runs from 1 to 11.
    static std::vector<double> Range(int n, double from, double step) {
        std::vector<double> v;
        for (int i = 0; i < n; ++i) v.push_back(from + step * i);
        return v;
    }
    // A rectangular plot of three traces: two curves on a logarithmic Y axis and a histogram
    // with its limit lines.
    GraphReport* Rectangular() {
        GraphReport* r = NewReport();
        std::snprintf(r->pathText, sizeof r->pathText, "%s", "lowpass/sweep1");
        const std::vector<double> f = Range(41, 1, 0.25);
        std::vector<double> loss, ripple, bars;
        for (double x : f) {
            // A power of ten comes out as a straight line on the logarithmic axis, from about 2 at
            // x = 1 to about 1995 at x = 11.
            loss.push_back(std::pow(10.0, 0.3 * x));
            // Swings between 20 and 80, above zero throughout, as a logarithmic axis requires.
            ripple.push_back(50 + 30 * std::sin(x * 2));
        }
        // TraceLegend reaches these traces by index: 0 is the loss, 1 the ripple, 2 the histogram.
        AddTrace(r, {f, loss, 1, "S21 loss"});
        AddTrace(r, {f, ripple, 1, "S11 ripple"});
        const std::vector<double> bins = Range(9, 2, 1.25);
        // A bell of 45 at the middle bin, x = 7, down to about 5.3 at both ends; the added 5 keeps
        // the bars clear of zero.
        for (int i = 0; i < 9; ++i) bars.push_back(double(5 + 40 * std::exp(-0.3 * (i - 4) * (i - 4))));
        TraceVector* h = AddTrace(r, {bins, bars, 1, "yield"});
        h->drawKind = 6;
        h->limitLines = static_cast<LimitLines*>(GetMem(sizeof(LimitLines)));
        *h->limitLines = LimitLines{3.5f, 10.5f, 4, 10, 7, 2, 3};
        r->axes[1]->logarithmic = 1;
        SetReportTitle(r, "Low-pass filter: loss, ripple and yield");
        return r;
    }
    // A filter's two responses in dB.
    GraphReport* Response() {
        GraphReport* r = NewReport();
        const std::vector<double> f = Range(31, 0.5, 0.1);
        std::vector<double> s21, s11;
        for (double x : f) {
            // Falls steadily from about -0.4 to about -30.04 at the last point, while the S11
            // curve cannot go below -28. The marker test relies on this: the smallest value of the
            // whole report is point 30 of trace 0.
            s21.push_back(-0.4 - 30 / (1 + std::exp(-(x - 2.4) * 4)));
            s11.push_back(-25 + 18 / (1 + std::exp(-(x - 2.2) * 5)) + 3 * std::sin(6 * x));
        }
        AddTrace(r, {f, s21, 1, "S21 dB"});
        AddTrace(r, {f, s11, 1, "S11 dB"});
        SetReportTitle(r, "Band-stop response");
        return r;
    }
    GraphReport* Smith(int gridType) { return NewSmithReport(gridType, "Input match"); }
    void Expect(GraphReport* r, const char* name) {
        Paint(r->frame);
        ExpectPicture(Picture(r), name);
    }
};

TEST_F(Pictures, RectangularPlotWithLogAxisAndLimitLines) {
    GraphReport* r = Rectangular();
    ASSERT_NE(Open(r), nullptr);
    Expect(r, "rect_log_limits");
}

TEST_F(Pictures, EyeDiagram) {
    GraphReport* r = NewReport();
    std::vector<double> t, v;
    for (int i = 0; i < 160; ++i) {
        // Time wraps every 20 samples, so the eight bit periods lie over one another; eyePeriod
        // below must match.
        t.push_back(i % 20);
        // Integer division gives the period number k, and (7k + 3) % 5 > 1 yields the fixed bits 1
        // 0 1 1 0 1 0 1, followed by 1.
        const int bit = (i / 20 * 7 + 3) % 5 > 1, next = ((i / 20 + 1) * 7 + 3) % 5 > 1;
        // Dividing by 19 rather than 20 lets s reach 1 on a period's last sample, so the cosine
        // step ends exactly on the next bit's level, where the next period begins.
        const double s = (i % 20) / 19.0;
        v.push_back((bit + (next - bit) * (1 - std::cos(M_PI * s)) / 2) * 2 - 1);
    }
    TraceVector* e = AddTrace(r, {t, v, 1, "eye"});
    e->specialKind = 1;
    e->eyePeriod = 20;
    ASSERT_NE(Open(r), nullptr);
    Expect(r, "eye_diagram");
}

TEST_F(Pictures, PolarChart) {
    GraphReport* r = Smith(3);
    ASSERT_NE(Open(r), nullptr);
    Expect(r, "polar_chart");
}

TEST_F(Pictures, SmithChartWithBothGridsArcPathAndGammaCursor) {
    GraphReport* r = Smith(1);
    ASSERT_NE(Open(r), nullptr);
    SetInitGridType(r, 4);
    GraphDrawing* d = Drawing(r);
    ElementData start{1, 0, {0.4f, -0.6f, 0, 0}};
    ASSERT_NE(GrAddStrtPtByVal(r, d, &start), nullptr);
    ElementData series{2, 0, {0, 0.9f, 0, 0}};
    ASSERT_NE(GrAddElemByVal(r, d, &series), nullptr);
    // Worked through: z = 0.4 - j0.6 plus j0.9 is 0.4 + j0.3, whose admittance is 1.6 - j1.2; this
    // shunt makes it 1.6 - j2.4, so the path ends near z = 0.19 + j0.29.
    ElementData shunt{6, 0, {0, -1.2f, 0, 0}};
    ASSERT_NE(GrAddElemByVal(r, d, &shunt), nullptr);
    float gx, gy;
    ASSERT_EQ(GrBeginGammaCursor(r, d, 0.3f, 0.4f, 60, 0.2f, 0.5f, -120, &gx, &gy), 1);
    // The target is a reflection in x and y, chosen close to the first circle: its centre, 0.4 at
    // 60 degrees, is (0.20, 0.35), and the target lies about 0.32 from it against a radius of 0.3.
    ASSERT_EQ(GrMoveGammaCursor(r, d, 0.45f, 0.55f, 0.5f, -120), 1);
    Expect(r, "smith_chart");
}

TEST_F(Pictures, TraceLegend) {
    GraphReport* r = Rectangular();
    // The text holds a percent sign, so it must go in as an argument and not as the format.
    std::snprintf(r->traces[2]->noteText, sizeof r->traces[2]->noteText, "%s", "92% pass");
    std::snprintf(r->traces[0]->systemText, sizeof r->traces[0]->systemText, "%s", "lowpass");
    std::snprintf(r->traces[1]->sweepText, sizeof r->traces[1]->sweepText, "%s", "1-11 GHz");
    ASSERT_NE(Open(r), nullptr);
    HWND legend = static_cast<HWND>(GetProp(r->frame, KTI_PROP_GRAPH_TEXT_CHILD));
    ASSERT_NE(legend, nullptr);
    Paint(r->frame);
    ExpectPicture(Picture(legend), "legend");
}

TEST_F(Pictures, TagsWithDeltas) {
    GraphReport* r = Response();
    ASSERT_NE(Open(r), nullptr);
    SendMessage(r->graphicChild, WM_COMMAND, 258, 0);
    // The order matters, since each key acts on the selection left by those before it.
    for (UINT key : {UINT(VK_RIGHT), UINT(VK_RIGHT), UINT('T'), UINT(VK_RIGHT), UINT(VK_RIGHT), UINT(VK_RIGHT),
                     UINT('D'), UINT(VK_END), UINT('D'), UINT(VK_DOWN), UINT(VK_HOME), UINT(VK_RIGHT), UINT('T')})
        Key(r, key);
    Key(r, VK_ESCAPE);
    Expect(r, "tags");
}

TEST_F(Pictures, UserLabels) {
    GraphReport* r = Smith(1);
    ASSERT_NE(Open(r), nullptr);
    GraphDrawing* d = Drawing(r);
    ASSERT_EQ(AddLabel(d, r, "Matched here", -600, 300), 1);
    ASSERT_EQ(AddLabel(d, r, "f = 2.4 GHz", 900, -1500), 1);
    for (int i = 0; i < r->labelCount; ++i) {
        // The label's own window goes first; DrawLabel then puts the text into the drawing as a
        // segment.
        DestroyWindow(r->labels[i]->window);
        DrawLabel(d, r, i, 0);
    }
    r->markerMode = 0;
    Expect(r, "labels");
}

TEST_F(Pictures, DataMarkerAtTheSmallestValue) {
    GraphReport* r = Response();
    ASSERT_NE(Open(r), nullptr);
    int minPoint, maxPoint, minTrace, maxTrace;
    ASSERT_EQ(FindExtremePoints(r, &minPoint, &maxPoint, &minTrace, &maxTrace), 1);
    EXPECT_EQ(minTrace, 0);
    EXPECT_EQ(minPoint, 30);
    SendMessage(r->graphicChild, WM_COMMAND, 258, 0);
    // End selects the last point, which is the minimum only because S21 falls all the way.
    Key(r, VK_END);
    ASSERT_EQ(r->selectedPoint, minPoint);
    Expect(r, "marker_extreme");
}

}  // namespace
