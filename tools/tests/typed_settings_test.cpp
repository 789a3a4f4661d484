// Typed settings: defaults, the two ways switches are read, trace colours and the highlight
// key, rescale records, fonts by section and screen class.
#include "kti_fixture.h"
#include "plat/profile.h"

namespace {

// The usual course of a test is to write the file with Given, call a typed reader or writer, and
// look at the raw text with Value. No home folder is set, so the settings file is the one in the
// config folder.
class KtiTyped : public KtiTest {
protected:
    std::string File() { return config + "/brvt85.ini"; }
    std::string Value(const char* sec, const char* key) {
        return plat::ProfileString(sec, key, "<none>", File().c_str());
    }
    // A test may call this more than once. mkdir then fails because the folder is there, and that
    // result is ignored.
    void Given(const std::string& text) {
        ::mkdir(config.c_str(), 0755);
        WriteText(File(), text);
    }
};

TEST_F(KtiTyped, DefaultsOfAFileNotYetWritten) {
    EXPECT_EQ(ReadIniLinearFlag(), 1);
    EXPECT_EQ(ReadIniSymbolFlag(), 0);
    EXPECT_EQ(ReadIniSymbolInterval(), 15);
    EXPECT_EQ(ReadIniGraphicsGridWidth(), 8);
    EXPECT_EQ(ReadIniTimerInterval(), 1000);
    EXPECT_EQ(INIReadNumTotalTraceColor(), 16);
    // im starts at 1 so that a reader that left it alone would not pass for one that stored the
    // default 0.
    float re = 0, im = 1;
    INIReadDefaultTerms(&re, &im);
    EXPECT_EQ(re, 50.0f);
    EXPECT_EQ(im, 0.0f);
    UnitFormat f{};
    IniReadFreqUnits(&f);
    EXPECT_EQ(f.width, 6);
    EXPECT_EQ(f.precision, 2);
    EXPECT_EQ(f.prefix, 8);
    int size = 0, colour = 0, path = 0;
    ReadIniClipboardSettings(&size, &colour, &path);
    EXPECT_EQ(size + colour + path, 3);
    NonlinearOptions o{};
    // The result is -1 although the structure has been filled with defaults, so it does not mean
    // that the fields are unset.
    EXPECT_EQ(IniReadNonLinOptions(&o), -1);
    EXPECT_EQ(o.maxIterations, 400);
    EXPECT_FLOAT_EQ(o.maxHarmBalanceError, 1e-8f);
    EXPECT_FLOAT_EQ(o.normFreqStep, 0.02f);
}

TEST_F(KtiTyped, SwitchesReadExactlyOrInAnyCase) {
    Given("[GlobalSettings]\nLinearMode=true\nTraceSymbolFlag=TRUE\n[Settings]\nAutoScale=true\n");
    // LinearMode defaults to 1, yet "true" reads as 0: a text that fails the exact comparison
    // means off and does not bring back the default.
    EXPECT_EQ(ReadIniLinearFlag(), 0);
    EXPECT_EQ(ReadIniSymbolFlag(), 1);
    // ReadINISettings sends its values to the frame, so the frame has to be registered first.
    InitializeKTITools(MakeWindow(), KTI_SLOT_FRAME);
    ReadINISettings();
    std::map<unsigned, plat::LPARAM> sent;
    // The low word of wParam is the command code and lParam the value. The map keeps the last
    // value for each code, so its size counts distinct codes, not messages.
    for (const Received& r : rec.got)
        if (r.msg == KTI_TOOLS_COMMAND_MESSAGE) sent[unsigned(r.wp & 0xFFFF)] = r.lp;
    EXPECT_EQ(sent.size(), 13u);
    EXPECT_EQ(sent[1161], 1);  // AutoScale=true
    EXPECT_EQ(sent[1154], 0);  // AutoOutput default
    EXPECT_EQ(sent[1234], 1);  // ErrorBeep default
    WriteIniArrowFlag(1);
    // The writer uses upper case, the only form the exact readers take as on.
    EXPECT_EQ(Value("GlobalSettings", "TraceArrowFlag"), "TRUE");
}

TEST_F(KtiTyped, TraceColoursGrowAndTheHighlightMovesWithThem) {
    // A freshly created file gives a known start: 16 traces at numbers 24 to 55 and the highlight
    // at 56.
    ASSERT_EQ(CreateINIFile(), 1);
    plat::COLORREF pair[2];
    INIReadGraphicsTraceColor(20, pair, 1);  // 20 mod 16: the pair of trace 4
    EXPECT_EQ(pair[0], 0x000000u);
    EXPECT_EQ(pair[1], 0x0000ffu);
    plat::COLORREF hl = 0;
    IniReadHighlightColor(&hl);
    EXPECT_EQ(hl, 0x00ffffu);
    const plat::COLORREF mark = 0x123456;
    IniWriteHighlightColor(&mark);

    const plat::COLORREF p17[2] = {0xaa0001, 0xaa0002};
    // Trace 17 belongs at 24 + 2 * 17 = 58 and 59, which raises the count from 16 to 18. The gap
    // at trace 16 is filled from pair 0, and the highlight moves to 24 + 2 * 18 = 60. Its old
    // place, 56, now holds a trace colour, so the highlight has to be saved before that is
    // written.
    INIWriteGraphicsTraceColor(17, p17, 1);
    EXPECT_EQ(Value("GraphicsColorSet", "GraphicsColor56"), "0xff0000");  // pair 0 copied to trace 16
    EXPECT_EQ(Value("GraphicsColorSet", "GraphicsColor57"), "0x208010");
    EXPECT_EQ(Value("GraphicsColorSet", "GraphicsColor58"), "0xaa0001");
    EXPECT_EQ(Value("GraphicsColorSet", "GraphicsColor59"), "0xaa0002");
    EXPECT_EQ(INIReadNumTotalTraceColor(), 18);
    IniReadHighlightColor(&hl);  // now GraphicsColor60, carried over
    EXPECT_EQ(Value("GraphicsColorSet", "GraphicsColor60"), "0x123456");
    EXPECT_EQ(hl, mark);

    INIWriteGraphicsTraceColor(3, p17, 0);
    // With the last argument 0 only the first colour of the pair is written: the second one of
    // trace 3, at 24 + 2 * 3 + 1 = 31, keeps its default and does not become 0xaa0002.
    EXPECT_EQ(Value("GraphicsColorSet", "GraphicsColor31"), "0xffff");
    EXPECT_EQ(INIWriteNumTotalTraceColor(5), 18);  // never lowered
}

// A settings file that holds no graphics colours (as the one a new home starts with) gives the
// colours a new file is written with, not white on the graphs' white.
TEST_F(KtiTyped, GraphicsColoursMissingFromTheFileAreTheDefaults) {
    Given("[VERSION]\nVERSION_STAMP=1\n");
    // Numbers 1 to 23 come before the trace colours, and general[0] is GraphicsColor1.
    plat::COLORREF general[23];
    INIReadGraphicsColor(general);
    EXPECT_EQ(general[0], 0xf0c8a4u);
    EXPECT_EQ(general[1], 0x000000u);
    EXPECT_EQ(general[7], 0xffffffu);
    plat::COLORREF pair[2];
    INIReadGraphicsTraceColor(0, pair, 1);
    EXPECT_EQ(pair[0], 0xff0000u);
    EXPECT_EQ(pair[1], 0x208010u);
    Given("[GraphicsColorSet]\nGraphicsColor24=0x123456\n");
    INIReadGraphicsTraceColor(0, pair, 0);
    EXPECT_EQ(pair[0], 0x123456u);  // what the file holds comes first
}

TEST_F(KtiTyped, ATraceColourCountOutsideWhatAGraphHoldsIsKeptInRange) {
    Given("[GlobalSettings]\nTotalTraceColor=0\n");
    // The count is the divisor that folds a trace number into the stored pairs, so a stored 0 is
    // raised to 1.
    EXPECT_EQ(INIReadNumTotalTraceColor(), 1);
    plat::COLORREF pair[2];
    INIReadGraphicsTraceColor(7, pair, 1);  // no division by zero
    Given("[GlobalSettings]\nTotalTraceColor=2000000000\n");
    // The upper limit also bounds the work of a writer that fills gaps up to the count.
    EXPECT_EQ(INIReadNumTotalTraceColor(), GRAPH_MAX_TRACES);
    const plat::COLORREF p[2] = {1, 2};
    // Traces count from 0, so GRAPH_MAX_TRACES is the first number out of range. The write is
    // refused with 0.
    EXPECT_EQ(INIWriteGraphicsTraceColor(GRAPH_MAX_TRACES, p, 1), 0);
    EXPECT_EQ(Value("GraphicsColorSet", "GraphicsColor1026"), "<none>");
}

TEST_F(KtiTyped, RescaleRecordsAndTableUnits) {
    char label[16] = "volts";
    AxisRescale w{0.25, 1.5e-5, 4, 6, 0, 1, 1, 0, label, sizeof label, 7, 3, 0, 2};
    INIWriteRescaleData(2, &w);
    // Floats are stored with a closing E, and 1.5e-5 still reads back exactly below.
    EXPECT_EQ(Value("RescaleAxis2", "max"), "1.5E-05E");
    EXPECT_EQ(Value("RescaleAxis2", "AutoScale"), "FALSE");
    char back[16] = {};
    AxisRescale r{};
    // The caller owns the label buffer and passes its size. The reader copies the text into it.
    r.label = back;
    r.labelSize = sizeof back;
    EXPECT_EQ(INIReadRescaleData(2, &r), 2);
    EXPECT_EQ(r.maximum, 1.5e-5);
    EXPECT_EQ(r.minimum, 0.25);
    EXPECT_EQ(r.majorDivs, 6);
    EXPECT_EQ(r.autoScale, 0);
    EXPECT_STREQ(back, "volts");
    w.minimum = 3.5;
    // Axis -1 stands for the rho axis: it has its own section, and only the minimum is stored
    // there, under "rho".
    INIWriteRescaleData(-1, &w);
    EXPECT_EQ(Value("RescaleRho", "rho"), "3.5E");
    EXPECT_EQ(Value("RescaleRho", "max"), "<none>");

    INIWriteTableUnits(0, 1, 9, 5);
    // The first argument selects a separate set of keys, so this call's 3 and 0 must not replace
    // the 9 and TRUE of the call before.
    INIWriteTableUnits(1, 0, 3, 1);
    EXPECT_EQ(Value("TableUnits", "FieldWidth"), "9");
    EXPECT_EQ(Value("TableUnits", "AutoUnits"), "TRUE");
}

TEST_F(KtiTyped, FontDefaultsBySectionAndScreenClass) {
    plat::LOGFONT f;
    int pts = 0;
    // The defaults depend on the screen class: the same axis font has weight 700 in class 0 and
    // 400 in class 1.
    SetScreenResolution(0);
    INIReadGraphAxisFont(3, &f, &pts);
    EXPECT_EQ(f.lfHeight, 160);
    EXPECT_EQ(f.lfWeight, 700);
    EXPECT_STREQ(f.lfFaceName, "Arial");
    EXPECT_EQ(pts, 12);
    EXPECT_EQ(f.lfClipPrecision, 48);
    SetScreenResolution(1);
    INIReadGraphAxisFont(3, &f, &pts);
    EXPECT_EQ(f.lfWeight, 400);
    INIReadGraphTitleFont(&f, &pts);
    // Height follows point size at about 160 / 12 per point: 14 points give 186.7, rounded to 187.
    EXPECT_EQ(f.lfHeight, 187);
    EXPECT_EQ(pts, 14);
    ReadINIFont("EditorFont", &f, &pts);
    EXPECT_EQ(f.lfPitchAndFamily, 1);
    EXPECT_STREQ(f.lfFaceName, "Fixedsys");
    // The class is not passed to the font readers but stays set between calls, so it is put back
    // to 0 here.
    SetScreenResolution(0);

    // A negative height, another face and a point size unlike the defaults show that the values
    // read back come from the file.
    f.lfHeight = -33;
    std::snprintf(f.lfFaceName, sizeof f.lfFaceName, "Liberation Mono");
    // As with the rescale records, axis -1 means rho, here the section RhoAxisFont.
    INIWriteGraphAxisFont(-1, &f, 17);
    plat::LOGFONT g;
    INIReadGraphAxisFont(-1, &g, &pts);
    EXPECT_EQ(g.lfHeight, -33);
    EXPECT_STREQ(g.lfFaceName, "Liberation Mono");
    EXPECT_EQ(pts, 17);
    EXPECT_EQ(Value("RhoAxisFont", "PointSize"), "17");
}

}  // namespace
