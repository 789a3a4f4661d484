// Typed settings: one reader and mostly one writer for every preference of the settings file,
// the colour table, line styles, axis rescale records, fonts and the screen class.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools_internal.h"

namespace {

// Maps named preferences to sections and keys of the settings file, with a built-in default for
// each value that is read. The exported functions supply section, key and default, and the helpers
// in the unnamed namespace do the conversion and the file access. Reader and writer of one
// preference have to agree on key text and number format. Two pieces of state tie calls together:
// the stored trace colour count decides which key holds the highlight colour, and the screen class
// selects some font defaults, so SetScreenResolution has to run before the fonts are read.
const char* const kGlobal = "GlobalSettings";
// Stays 0 until SetScreenResolution is called. It is never stored in the file and influences only
// the defaults chosen by DefaultsFor.
int g_screenClass = 0;

int ReadGlobalInt(const char* key, int def) { return IniReadInt(kGlobal, key, def, nullptr); }
// This reader and ReadAnyCase differ only in the last argument given to ReadSwitch. Both reduce
// the answer to exactly 1 or 0, so callers may compare or store it as an int.
int ReadExact(const char* section, const char* key, const char* def) {
    return kti::ReadSwitch(section, key, def, true) ? 1 : 0;
}
int ReadAnyCase(const char* section, const char* key, const char* def) {
    return kti::ReadSwitch(section, key, def, false) ? 1 : 0;
}

// A text of at most 79 characters converted with the standard conversions.
double ReadTextDouble(const char* section, const char* key, const char* def, int size = 80) {
    char buf[128];
    // The smaller of the two sizes is passed, so a caller can ask for a longer text (the rescale
    // records ask for 128) but never for more than the buffer holds.
    IniReadString(section, key, def, buf, std::min<int>(size, sizeof buf));
    // strtod stops at the first character that does not fit a number, so trailing text is ignored,
    // and a text with no number at all gives 0.0 rather than the default.
    return std::strtod(buf, nullptr);
}
int ReadTextInt(const char* section, const char* key, int def) {
    char d[24], buf[80];
    // The default travels as text and is converted back like a stored value. Text that is not a
    // number becomes 0 through atoi, not def.
    std::snprintf(d, sizeof d, "%d", def);
    IniReadString(section, key, d, buf, sizeof buf);
    return std::atoi(buf);
}
// The plain %G keeps six significant digits, so 1234567 is stored as 1.23457E+06. Any other format
// passed here must consume exactly one double.
int WriteG(const char* section, const char* key, double v, const char* format = "%G") {
    char buf[80];
    std::snprintf(buf, sizeof buf, format, v);
    return IniWriteString(section, key, buf);
}
float ReadFloatG(const char* section, const char* key, float def) {
    char d[32];
    // Printing a float default with %G drops the noise of widening it: 0.02f is about 0.0199999996
    // as a double, becomes the text 0.02, and converts back to the same float.
    std::snprintf(d, sizeof d, "%G", double(def));
    return float(ReadTextDouble(section, key, d));
}

// Keys formed from a stem and a number.
struct Key {
    // Longer keys are cut to 63 characters by snprintf, so two long stems could end up as the same
    // key.
    char text[64];
    // For a number inside the name: "GraphicsPolar%dStyle" with 2 gives GraphicsPolar2Style. The
    // format must hold exactly one int conversion.
    Key(const char* format, int n) { std::snprintf(text, sizeof text, format, n); }
    // For a stem passed separately. The first snprintf turns the format "%d" into "%s%d", and the
    // second fills in stem and number, so CustomColor with 3 gives CustomColor3.
    Key(const char* stem, const char* format, int n) {
        char f[32];
        std::snprintf(f, sizeof f, "%%s%s", format);
        std::snprintf(text, sizeof text, f, stem, n);
    }
    // The pointer refers to text inside the object. A Key built in an argument list lives until
    // the whole call expression ends, which is long enough for the call but not for storing the
    // pointer.
    operator const char*() const { return text; }
};

// A colour of the graphics set that the file does not hold is the set's default, as a new file
// has it: a settings file made before its colours were written shows graphs in them all the same.
plat::COLORREF ReadColour(int key, plat::COLORREF def) {
    // For keys 1 to 56 the table entry replaces the caller's default, so def counts only outside
    // that range. Trace 16 shows the border: its first key, 56, takes the table colour and its
    // second, 57, takes def.
    if (key >= 1 && key <= 56) def = plat::COLORREF(kti::kDefaultGraphicsColors[key - 1]);
    return plat::COLORREF(IniReadLong("GraphicsColorSet", Key("GraphicsColor%d", key), int(def), nullptr));
}
void ReadGraphicsColours(int count, plat::COLORREF* out) {
    // Array indexes start at 0 and keys at 1, so out[0] is GraphicsColor1. The caller provides
    // room for count entries.
    for (int i = 0; i < count; ++i) out[i] = ReadColour(i + 1, 0xffffff);
}
void WriteColour(int key, plat::COLORREF c) { kti::PutLong("GraphicsColorSet", Key("GraphicsColor%d", key), int(c)); }

// Gives every missing entry of the run the same default and does not consult the graphics table.
// Keys run from 1 to count, as in WriteColourRun.
void ReadColourRun(const char* section, const char* stem, int count, int def, plat::COLORREF* out) {
    for (int i = 0; i < count; ++i) out[i] = plat::COLORREF(IniReadLong(section, Key(stem, "%d", i + 1), def, nullptr));
}
void WriteColourRun(const char* section, const char* stem, int count, const plat::COLORREF* in) {
    for (int i = 0; i < count; ++i) kti::PutLong(section, Key(stem, "%d", i + 1), int(in[i]));
}

// Trace k owns keys 2k+24 and 2k+25, so the first key after the last pair is 2 * count + 24. With
// 16 traces the pairs fill 24 to 55 and the highlight is 56. The result changes as soon as the
// stored count does.
int HighlightKey() { return 2 * INIReadNumTotalTraceColor() + 24; }

// The display keys the four unit kinds share, and the unit key of each.
int ReadUnits(UnitFormat* f, const char* unitKey, int unitDefault) {
    if (!f) return 0;
    f->width = ReadGlobalInt("DisplayFieldWidth", 6);
    f->precision = ReadGlobalInt("DisplayPrecision", 2);
    f->scientific = ReadGlobalInt("DisplayScientific", 0);
    // Only this value is specific to the unit kind; the three above come from the same keys
    // whichever kind is asked for.
    f->prefix = ReadGlobalInt(unitKey, unitDefault);
    return 0;
}
int WriteUnits(const UnitFormat* f, const char* unitKey) {
    if (!f) return 0;
    // Width, precision and scientific are shared, so writing one unit kind also changes what the
    // other three read back. The last kind written wins.
    kti::PutInt(kGlobal, "DisplayFieldWidth", f->width);
    kti::PutInt(kGlobal, "DisplayPrecision", f->precision);
    kti::PutInt(kGlobal, "DisplayScientific", f->scientific);
    kti::PutInt(kGlobal, unitKey, f->prefix);
    return 0;
}

// The pen width and style of one line kind: styles in one section, widths in another.
int ReadLineStyle(const char* styleKey, const char* widthKey, int widthDefault, int* style, int* width) {
    // Both values are read before the pointers are tested, so a caller may pass null for the one
    // it does not need.
    int s = IniReadInt("GraphicsLineStyle", styleKey, 0, nullptr);
    int w = IniReadInt("GraphicsLineWidth", widthKey, widthDefault, nullptr);
    if (style) *style = s;
    if (width) *width = w;
    return 0;
}
int WriteLineStyle(const char* styleKey, const char* widthKey, int style, int width) {
    kti::PutInt("GraphicsLineStyle", styleKey, style);
    kti::PutInt("GraphicsLineWidth", widthKey, width);
    return 0;
}

// Font defaults depend on the section and the screen class.
struct FontDefaults {
    // Height and weight go into the LOGFONT, while points is handed back separately by ReadINIFont
    // and is not computed from the height.
    int height, weight;
    const char* face;
    int points;
};
// Matches the section name exactly, including case. A name not listed gets the last line, which
// covers the axis, polar grid, tag and major fonts.
FontDefaults DefaultsFor(const char* section) {
    const int sc = g_screenClass;
    // A negative height in a LOGFONT asks for a character height, a positive one for a cell
    // height, so the sign has to be kept when these numbers change.
    if (!std::strcmp(section, "EditorFont") || !std::strcmp(section, "TableFont")) return {-12, 400, "Fixedsys", 9};
    if (!std::strcmp(section, "GraphicsFont")) return {15, 700, "Arial", 13};
    if (!std::strcmp(section, "GraphicsTitleFont"))
        return {sc == 1 || sc == 2 ? 187 : 168, 700, "Arial", sc == 1 || sc == 2 ? 14 : 13};
    // Differs from the title font in screen class 3: there the subtitle defaults to height 187 and
    // 14 points, while the title stays at 168 and 13.
    if (!std::strcmp(section, "GraphicsSubTitleFont"))
        return {sc >= 1 && sc <= 3 ? 187 : 168, 700, "Arial", sc >= 1 && sc <= 3 ? 14 : 13};
    if (!std::strcmp(section, "GraphicsGridLegendFont")) return {147, sc == 1 ? 400 : 700, "Arial", 11};
    if (!std::strcmp(section, "GraphicsTraceLegendFont")) return {152, 400, "Arial", 13};
    if (!std::strcmp(section, "PrinterGraphFont")) return {0, 0, "", 12};
    if (!std::strcmp(section, "PrinterTextFont")) return {0, 0, "", 10};
    return {160, sc == 1 ? 400 : 700, "Arial", 12};
}

// Returns either a literal or the caller's buffer, so the result must not outlive buf. Axis 2
// gives GraphAxis2Font, and -1 and -2 are reserved for the two named axes.
const char* AxisFontSection(int axis, char* buf, size_t size) {
    if (axis == -1) return "RhoAxisFont";
    if (axis == -2) return "CircularAxisFont";
    std::snprintf(buf, size, "GraphAxis%dFont", axis);
    return buf;
}

}  // namespace

// ---- [GlobalSettings]: the plain keys.
#define KTI_GLOBAL_INT(reader, writer, key, def)                   \
    BRV_C_API int reader(void) { return ReadGlobalInt(key, def); } \
    BRV_C_API int writer(int value) {                              \
        kti::PutInt(kGlobal, key, value);                          \
        return 0;                                                  \
    }
// For keys that get an exported reader but no writer from this table.
#define KTI_GLOBAL_INT_READER(reader, key, def) \
    BRV_C_API int reader(void) { return ReadGlobalInt(key, def); }
// Reads go through ReadExact, so the exported reader returns 1 or 0 whatever text is stored. The
// three macros serve the include that follows and are undefined straight after it.
#define KTI_GLOBAL_SWITCH(reader, writer, key, def)                     \
    BRV_C_API int reader(void) { return ReadExact(kGlobal, key, def); } \
    BRV_C_API int writer(int flag) {                                    \
        kti::WriteSwitch(kGlobal, key, flag);                           \
        return 0;                                                       \
    }
#include "ktitools_settings.def"
#undef KTI_GLOBAL_INT
#undef KTI_GLOBAL_INT_READER
#undef KTI_GLOBAL_SWITCH

// ---- [Settings]: switches mirrored with the front end.
BRV_C_API int ReadINISettings(void) {
    // Each row joins a key, its default text and the command code that carries the value. Adding a
    // switch means adding a row; the loop needs no change.
    struct {
        const char* key;
        const char* def;
        unsigned code;
    } const rows[] = {
        {"AutoOutput", "FALSE", KTI_SET_AUTO_OUTPUT},        {"SaveScreen", "TRUE", KTI_SET_SAVE_SCREEN},
        {"UseWorkingDir", "FALSE", KTI_SET_USE_WORKING_DIR}, {"AutoDataLoad", "TRUE", KTI_SET_AUTO_DATA_LOAD},
        {"AutoReport", "FALSE", KTI_SET_AUTO_REPORT},        {"AutoMinimize", "FALSE", KTI_SET_MINIMIZE_REPORTER},
        {"3DControls", "TRUE", KTI_SET_3D_CONTROLS},         {"AutoScale", "TRUE", KTI_SET_AUTO_SCALE},
        {"AutoUnits", "TRUE", KTI_SET_AUTO_UNITS},           {"FFTParamPrompt", "FALSE", KTI_SET_FFT_PROMPT},
        {"ClosePrompt", "TRUE", KTI_SET_CLOSE_PROMPT},       {"EnableVNA", "FALSE", KTI_ENABLE_VNA},
        {"ErrorBeep", "TRUE", KTI_SET_ERROR_BEEP},
    };
    // The values are not returned to the caller: each one is read afresh and sent on as 1 or 0, in
    // table order.
    for (const auto& r : rows) kti::SendToolsCommand(r.code, ReadAnyCase("Settings", r.key, r.def));
    return 0;
}

BRV_C_API int ReadINIToggles(void) {
    ReadINISettings();
    return 0;
}

BRV_C_API int ReadINIToolFlag(void) { return IniReadInt("Window", "ToolType", 3, nullptr); }

// ---- [GlobalSettings]: units, terminations, trace colours, nonlinear options.
BRV_C_API int IniReadVoltageUnits(UnitFormat* f) { return ReadUnits(f, "DisplayVoltUnits", 5); }
BRV_C_API int IniReadAmpUnits(UnitFormat* f) { return ReadUnits(f, "DisplayAmpUnits", 5); }
BRV_C_API int IniReadFreqUnits(UnitFormat* f) { return ReadUnits(f, "DisplayFreqUnits", 8); }
BRV_C_API int IniReadTimeUnits(UnitFormat* f) { return ReadUnits(f, "DisplayTimeUnits", 3); }
BRV_C_API int IniWriteVoltUnits(const UnitFormat* f) { return WriteUnits(f, "DisplayVoltUnits"); }
BRV_C_API int IniWriteAmpUnits(const UnitFormat* f) { return WriteUnits(f, "DisplayAmpUnits"); }
BRV_C_API int IniWriteFreqUnits(const UnitFormat* f) { return WriteUnits(f, "DisplayFreqUnits"); }
BRV_C_API int IniWriteTimeUnits(const UnitFormat* f) { return WriteUnits(f, "DisplayTimeUnits"); }

// Uses the same key as the scientific field of the unit formats, so it follows whichever unit kind
// was written last. The value is returned even when out is null.
BRV_C_API int INIReadScientificDisplay(int* out) {
    int v = ReadGlobalInt("DisplayScientific", 0);
    if (out) *out = v;
    return v;
}

BRV_C_API int bISAccumulate(int* out) {
    int v = INIReadAccumulateFlag();
    if (out) *out = v;
    return v;
}

// A count of 0 would divide by zero wherever a trace index is taken modulo it, and a huge one
// would ask for that many colour pairs: the count is kept to what a graph can hold.
BRV_C_API int INIReadNumTotalTraceColor(void) {
    return std::clamp(ReadGlobalInt("TotalTraceColor", 16), 1, GRAPH_MAX_TRACES);
}

BRV_C_API int INIWriteNumTotalTraceColor(int n) {
    // The count only grows. With 16 stored, asking for 12 writes nothing and returns 16, while 20
    // is written. The comparison uses the clamped value, and n itself is limited only when it is
    // read back.
    int stored = INIReadNumTotalTraceColor();
    if (n > stored) return IniWriteInt(kGlobal, "TotalTraceColor", n);
    return stored;
}

BRV_C_API int INIReadDefaultTerms(float* re, float* im) {
    // Both parts are read as text and narrowed to float, and are read even if the matching pointer
    // is null.
    float r = float(ReadTextDouble(kGlobal, "ReDefaultTerm", "50.0"));
    float i = float(ReadTextDouble(kGlobal, "ImDefaultTerm", "0.0"));
    if (re) *re = r;
    if (im) *im = i;
    return 0;
}

BRV_C_API int INIWriteDefaultTerms(float re, float im) {
    WriteG(kGlobal, "ReDefaultTerm", re);
    WriteG(kGlobal, "ImDefaultTerm", im);
    return 0;
}

BRV_C_API int IniReadNonLinOptions(NonlinearOptions* o) {
    if (!o) return 0;
    o->performDcInit = ReadGlobalInt("NonlinearPerformDcInit", 1);
    o->harmonicReset = ReadGlobalInt("NonlinearHarmonicReset", 1);
    o->initUsing = ReadGlobalInt("NonlinearInitUsing", 0);
    // The float fields pass through text on reading and writing, so about six significant digits
    // survive a round trip. The default here travels as 1E-08.
    o->maxHarmBalanceError = ReadFloatG(kGlobal, "NonlinearMaxHarmBalance", 1e-8f);
    o->maxIterations = ReadTextInt(kGlobal, "NonlinearMaxNumIter", 400);
    o->newtonFactor = ReadFloatG(kGlobal, "NonlinearNewtonFact", 1.0f);
    o->verbosity = ReadTextInt(kGlobal, "NonlinearVerbosity", 0);
    o->minQNIterations = ReadTextInt(kGlobal, "NonlinearMinQNIter", 0);
    o->qnMaxHarmBalanceError = ReadFloatG(kGlobal, "NonlinearQNMaxHarmBalErr", 1000.0f);
    o->normFreqStep = ReadFloatG(kGlobal, "NonlinearNormFreqStep", 0.02f);
    o->freqSteps = ReadTextInt(kGlobal, "NonlinearNumFreqSteps", -1);
    // The frequency step count doubles as the return value, so -1 means the key held no other
    // number, and 0 is also what a null pointer gives.
    return o->freqSteps;
}

BRV_C_API int IniWriteNonLinOptions(const NonlinearOptions* o) {
    if (!o) return 0;
    kti::PutInt(kGlobal, "NonlinearPerformDcInit", o->performDcInit);
    kti::PutInt(kGlobal, "NonlinearInitUsing", o->initUsing);
    kti::PutInt(kGlobal, "NonlinearHarmonicReset", o->harmonicReset);
    WriteG(kGlobal, "NonlinearMaxHarmBalance", o->maxHarmBalanceError);
    kti::PutInt(kGlobal, "NonlinearMaxNumIter", o->maxIterations);
    WriteG(kGlobal, "NonlinearNewtonFact", o->newtonFactor);
    kti::PutInt(kGlobal, "NonlinearVerbosity", o->verbosity);
    kti::PutInt(kGlobal, "NonlinearMinQNIter", o->minQNIterations);
    WriteG(kGlobal, "NonlinearQNMaxHarmBalErr", o->qnMaxHarmBalanceError);
    WriteG(kGlobal, "NonlinearNormFreqStep", o->normFreqStep);
    // Only the result of this last write is returned; the results of the earlier ones are dropped.
    return IniWriteInt(kGlobal, "NonlinearNumFreqSteps", o->freqSteps);
}

// ---- Other sections.
BRV_C_API int ReadIniFontSave(void) { return ReadExact("EditorFont", "SaveFont", "TRUE"); }
BRV_C_API int WriteIniFontSave(int flag) {
    kti::WriteSwitch("EditorFont", "SaveFont", flag);
    return 0;
}

BRV_C_API int ReadINICustColors(plat::COLORREF* c) {
    // The array must hold 16 entries, which are stored under CustomColor1 to CustomColor16.
    if (c) ReadColourRun("CustomColorSet", "CustomColor", 16, 0, c);
    return 0;
}
BRV_C_API int WriteINICustColors(const plat::COLORREF* c) {
    if (c) WriteColourRun("CustomColorSet", "CustomColor", 16, c);
    return 0;
}

BRV_C_API int ReadINIDefaultColors(plat::COLORREF* graphics, plat::COLORREF* custom, plat::COLORREF* fg,
                                   plat::COLORREF* bg) {
    if (fg) *fg = plat::COLORREF(IniReadLong("TableColors", "Foreground", 0, nullptr));
    if (bg) *bg = plat::COLORREF(IniReadLong("TableColors", "Background", 0xffffff, nullptr));
    // All 56 keys are read, including the trace pairs from key 24 on. With the default count of
    // 16, the last entry, graphics[55], is key 56, the highlight colour.
    if (graphics) ReadGraphicsColours(56, graphics);
    if (custom) ReadColourRun("CustomColorSet", "CustomColor", 16, 0, custom);
    return 0;
}

// Same reading as ReadINIDefaultColors, but the two untyped arguments are ignored and the return
// value is 1 instead of 0.
BRV_C_API int GetINIDefaultColors(plat::COLORREF* graphics, plat::COLORREF* custom, void*, void*, plat::COLORREF* fg,
                                  plat::COLORREF* bg) {
    ReadINIDefaultColors(graphics, custom, fg, bg);
    return 1;
}

BRV_C_API int WriteINIDefaultColors(const plat::COLORREF* graphics, const plat::COLORREF* custom, void*,
                                    int writeGraphics) {
    // The graphics colours need both a pointer and a nonzero flag, whereas the custom colours need
    // only a pointer. Writing all 56 keys replaces trace colours too.
    if (graphics && writeGraphics) WriteColourRun("GraphicsColorSet", "GraphicsColor", 56, graphics);
    if (custom) WriteColourRun("CustomColorSet", "CustomColor", 16, custom);
    return 0;
}

BRV_C_API int IniReadEditorColors(plat::COLORREF* c) {
    // COLORREF holds red in the low byte, so 0x0000ff is red, 0x00ffff yellow and 0xffff00 cyan.
    static const int defaults[8] = {0x00ffff, 0x0000ff, 0x00ff00, 0xffff00, 0x808080, 0xffff00, 0x800000, 0xffffff};
    if (!c) return 0;
    // Editor colour keys start at 0, unlike the graphics and custom runs, which start at 1. That
    // is why the run helpers are not used here.
    for (int i = 0; i < 8; ++i)
        c[i] = plat::COLORREF(IniReadLong("EditorColorSet", Key("EditorColor%d", i), defaults[i], nullptr));
    return 0;
}
BRV_C_API int IniWriteEditorColors(const plat::COLORREF* c) {
    if (!c) return 0;
    for (int i = 0; i < 8; ++i) kti::PutLong("EditorColorSet", Key("EditorColor%d", i), int(c[i]));
    return 0;
}

// ---- Colours.
BRV_C_API int INIReadGraphicsColor(plat::COLORREF* c) {
    // Stops at key 23 because key 24 is where the first trace pair begins. INIWriteGraphicsColor
    // keeps the same limit and so leaves trace colours alone.
    if (c) ReadGraphicsColours(23, c);
    return 0;
}
BRV_C_API int INIWriteGraphicsColor(const plat::COLORREF* c) {
    if (c) WriteColourRun("GraphicsColorSet", "GraphicsColor", 23, c);
    return 0;
}

BRV_C_API int INIReadGraphicsTraceColor(int trace, plat::COLORREF* pair, int both) {
    if (!pair) return 0;
    const int total = INIReadNumTotalTraceColor();
    // The second modulo brings negative indexes into range, since % keeps the sign in C++. With 16
    // colours, trace 18 gives 2 and trace -1 gives -1 + 16 = 15.
    const int k = ((trace % total) + total) % total;
    pair[0] = ReadColour(2 * k + 24, 0xffffff);
    // Without both, pair[1] is left as the caller had it.
    if (both) pair[1] = ReadColour(2 * k + 25, 0xffffff);
    return 0;
}

// A trace past the stored count first gets the colours it would read for every trace in
// between; the highlight colour sits just after the pairs, so it moves with the count.
BRV_C_API int INIWriteGraphicsTraceColor(int trace, const plat::COLORREF* pair, int both) {
    // A write does not wrap as a read does: an index outside 0 to GRAPH_MAX_TRACES - 1 is ignored,
    // so it cannot overwrite the pair of another trace.
    if (!pair || trace < 0 || trace >= GRAPH_MAX_TRACES) return 0;
    const int total = INIReadNumTotalTraceColor();
    if (trace >= total) {
        plat::COLORREF highlight = 0;
        // The highlight must be fetched before anything is written. With 16 colours it sits at key
        // 56, which is the first key the loop below overwrites.
        IniReadHighlightColor(&highlight);
        for (int i = total; i < trace; ++i) {
            plat::COLORREF p[2];
            // The read still wraps by the old count, so with 16 stored and trace 18, traces 16 and
            // 17 copy pairs 0 and 1 into keys 56 to 59. Raising the count before this loop would
            // make each read look at its own unwritten keys.
            INIReadGraphicsTraceColor(i, p, 1);
            WriteColour(2 * i + 24, p[0]);
            WriteColour(2 * i + 25, p[1]);
        }
        // The count has to be raised before the highlight is written, because the highlight key is
        // derived from it. For trace 18 the count becomes 19 and the highlight moves to 2 * 19 +
        // 24 = 62, just past the new pair at 60 and 61.
        INIWriteNumTotalTraceColor(trace + 1);
        IniWriteHighlightColor(&highlight);
    }
    WriteColour(2 * trace + 24, pair[0]);
    // The second key is written even without both. It then gets yellow, whatever it held before,
    // and pair[1] is not read.
    WriteColour(2 * trace + 25, both ? pair[1] : 0x00ffff);
    return 0;
}

BRV_C_API int IniReadHighlightColor(plat::COLORREF* c) {
    // The yellow default matters only when the count exceeds 16. Up to that count the key is at
    // most 56 and ReadColour takes the table entry instead.
    if (c) *c = ReadColour(HighlightKey(), 0x00ffff);
    return 0;
}
BRV_C_API int IniWriteHighlightColor(const plat::COLORREF* c) {
    // Stores under the key that fits the count at this moment, so a caller changing both has to
    // change the count first.
    if (c) WriteColour(HighlightKey(), *c);
    return 0;
}

// ---- Line and fill styles.
BRV_C_API int INIReadGridLineStyle(int major, int* style, int* width) {
    // Major and minor grids have separate keys, and a missing width defaults to 8 for the major
    // grid and 1 for the minor one. A missing style is 0 for both.
    return major ? ReadLineStyle("GraphicsGridStyle", "GraphicsGridWidth", 8, style, width)
                 : ReadLineStyle("GraphicsMinorGridStyle", "GraphicsMinorGridWidth", 1, style, width);
}
BRV_C_API int INIWriteGridLineStyle(int major, int style, int width) {
    return major ? WriteLineStyle("GraphicsGridStyle", "GraphicsGridWidth", style, width)
                 : WriteLineStyle("GraphicsMinorGridStyle", "GraphicsMinorGridWidth", style, width);
}
BRV_C_API int INIReadPolarGridLineStyle(int n, int* style, int* width) {
    return ReadLineStyle(Key("GraphicsPolar%dStyle", n), Key("GraphicsPloar%dWidth", n), 8, style, width);
}
BRV_C_API int INIWritePolarGridLineStyle(int n, int style, int width) {
    return WriteLineStyle(Key("GraphicsPolar%dStyle", n), Key("GraphicsPloar%dWidth", n), style, width);
}
BRV_C_API int INIReadTraceLineStyle(int n, int* style, int* width) {
    // The trace number is appended as given, without wrapping it by the colour count, so trace 3
    // uses GraphicsTraceDefaultStyle3 and GraphicsTraceDefaultWidth3.
    return ReadLineStyle(Key("GraphicsTraceDefaultStyle", "%d", n), Key("GraphicsTraceDefaultWidth", "%d", n), 30,
                         style, width);
}
BRV_C_API int INIWriteTraceLineStyle(int n, int style, int width) {
    return WriteLineStyle(Key("GraphicsTraceDefaultStyle", "%d", n), Key("GraphicsTraceDefaultWidth", "%d", n), style,
                          width);
}
BRV_C_API int INIReadTraceFillStyle(int n, int* out) {
    int v = IniReadInt("GraphicsFillStyle", Key("GraphicsTraceDefaultFillStyle", "%d", n), 600, nullptr);
    if (out) *out = v;
    return v;
}
BRV_C_API int INIWriteTraceFillStyle(int n, int value) {
    kti::PutInt("GraphicsFillStyle", Key("GraphicsTraceDefaultFillStyle", "%d", n), value);
    return 0;
}

// ---- Axis rescale records.
BRV_C_API int INIReadRescaleData(int axis, AxisRescale* d) {
    if (!d) return 0;
    char sectionBuf[32];
    // A null section marks an ordinary numbered axis, whose name is then built in sectionBuf. The
    // buffer is declared outside the branch because section points into it until the function
    // ends.
    const char* section = axis == -1 ? "RescaleRho" : axis == -2 ? "RescaleCircular" : nullptr;
    if (!section) {
        std::snprintf(sectionBuf, sizeof sectionBuf, "RescaleAxis%d", axis);
        section = sectionBuf;
        d->minimum = ReadTextDouble(section, "min", "0.0", 128);
        d->maximum = ReadTextDouble(section, "max", "0.0", 128);
        d->linear = IniReadInt(section, "LinearMode", 1, nullptr);
        d->minorGrid = IniReadInt(section, "GraphicsMinorGridDisplay", 0, nullptr);
    } else {
        // The two named axes store a single number, which lands in minimum. The fields maximum,
        // linear and minorGrid are not touched, so the caller has to set them beforehand if it
        // uses them.
        d->minimum = ReadTextDouble(section, "rho", "0.0", 128);
    }
    d->minorDivs = IniReadLong(section, "MinorDivs", 5, nullptr);
    d->majorDivs = IniReadLong(section, "MajorDivs", 5, nullptr);
    d->autoScale = ReadAnyCase(section, "AutoScale", "TRUE");
    d->autoUnits = ReadAnyCase(section, "AutoUnits", "TRUE");
    // The caller owns the label buffer and must set label and labelSize before the call. With a
    // null pointer or a size of 0 or less the label is skipped.
    if (d->label && d->labelSize > 0) IniReadString(section, "label", "", d->label, d->labelSize);
    d->width = IniReadInt(section, "DisplayFieldWidth", 5, nullptr);
    d->precision = IniReadInt(section, "DisplayPrecision", 2, nullptr);
    d->scientific = IniReadInt(section, "DisplayScientific", 0, nullptr);
    // The key name is the same for every axis, and the section keeps the values of different axes
    // apart. The value is also the return value.
    d->prefix = IniReadInt(section, "DisplayVoltUnits", 5, nullptr);
    return d->prefix;
}

BRV_C_API int INIWriteRescaleData(int axis, const AxisRescale* d) {
    if (!d) return 0;
    char sectionBuf[32];
    const char* section = axis == -1 ? "RescaleRho" : axis == -2 ? "RescaleCircular" : nullptr;
    if (!section) {
        std::snprintf(sectionBuf, sizeof sectionBuf, "RescaleAxis%d", axis);
        section = sectionBuf;
        // The format puts an E after the number, so 2.5 is stored as 2.5E and 1000000 as 1E+06E.
        // strtod takes an exponent only if digits follow, so reading stops before that last E and
        // gives the number back.
        WriteG(section, "min", d->minimum, "%GE");
        WriteG(section, "max", d->maximum, "%GE");
        kti::PutInt(section, "LinearMode", d->linear);
        kti::PutInt(section, "GraphicsMinorGridDisplay", d->minorGrid);
    } else {
        WriteG(section, "rho", d->minimum, "%GE");
    }
    kti::PutLong(section, "MinorDivs", d->minorDivs);
    kti::PutLong(section, "MajorDivs", d->majorDivs);
    kti::WriteSwitch(section, "AutoScale", d->autoScale);
    kti::WriteSwitch(section, "AutoUnits", d->autoUnits);
    // A null label is written as an empty text, so passing null does not keep the label stored
    // earlier.
    kti::PutString(section, "label", d->label ? d->label : "");
    kti::PutInt(section, "DisplayFieldWidth", d->width);
    kti::PutInt(section, "DisplayPrecision", d->precision);
    kti::PutInt(section, "DisplayScientific", d->scientific);
    kti::PutInt(section, "DisplayVoltUnits", d->prefix);
    return 0;
}

// ---- VNA, printer, clipboard, table units, debug.
BRV_C_API int InitReadVNASettings(char* analyzer, int* address, int* port, double* impedance, int* refresh, int* rate) {
    const char* s = "VNASettings";
    // The analyzer buffer must hold at least 30 characters, including the terminator.
    if (analyzer) IniReadString(s, "Analyzer", "", analyzer, 30);
    if (address) *address = IniReadInt(s, "GPIBAddress", 16, nullptr);
    if (port) *port = IniReadInt(s, "Port", 2, nullptr);
    if (impedance) *impedance = ReadTextDouble(s, "Impedance", "50.0");
    if (refresh) *refresh = ReadAnyCase(s, "RefreshAfterAna", "FALSE");
    // The rate is read even when its pointer is null, because it is also the return value.
    int r = IniReadInt(s, "Rate", 30, nullptr);
    if (rate) *rate = r;
    return r;
}

BRV_C_API int InitWriteVNASettings(const char* analyzer, int address, int port, double impedance, int refresh,
                                   int rate) {
    const char* s = "VNASettings";
    // An absent or empty analyzer name leaves the stored one in place, while the other settings
    // are written on every call.
    if (analyzer && *analyzer) kti::PutString(s, "Analyzer", analyzer);
    kti::PutInt(s, "GPIBAddress", address);
    kti::PutInt(s, "Port", port);
    // Three decimals are kept and the text is padded on the right to seven characters: 50 becomes
    // 50.000 and one blank. strtod ignores the blank when reading.
    WriteG(s, "Impedance", impedance, "%-7.3f");
    kti::WriteSwitch(s, "RefreshAfterAna", refresh);
    kti::PutInt(s, "Rate", rate);
    return 0;
}

BRV_C_API int IniReadPrinterSetup(char* name, char* size, char* source, int* orientation) {
    const char* s = "PrinterSetup";
    // Each of the three text buffers must have room for 260 characters, since no size is passed
    // in.
    if (name) IniReadString(s, "PrinterName", "", name, 260);
    if (size) IniReadString(s, "size", "", size, 260);
    if (source) IniReadString(s, "source", "", source, 260);
    int o = IniReadInt(s, "orientation", 0, nullptr);
    if (orientation) *orientation = o;
    return o;
}

BRV_C_API int IniWritePrinterSetup(const char* name, const char* size, const char* source, int orientation) {
    const char* s = "PrinterSetup";
    kti::PutString(s, "PrinterName", name ? name : "");
    kti::PutString(s, "size", size ? size : "");
    kti::PutString(s, "source", source ? source : "");
    // A value of 0 or less keeps the stored orientation, unlike the three texts above, which are
    // replaced even by null.
    if (orientation > 0) kti::PutInt(s, "orientation", orientation);
    return 0;
}

BRV_C_API int ReadIniClipboardSettings(int* size, int* colour, int* timePath) {
    const char* s = "ClipboardSettings";
    if (size) *size = ReadExact(s, "ClipboardSize", "TRUE");
    if (colour) *colour = ReadExact(s, "ClipboardColor", "TRUE");
    if (timePath) *timePath = ReadExact(s, "ClipboardTimePath", "TRUE");
    return 0;
}

BRV_C_API int WriteIniClipboardSettings(int size, int colour, int timePath) {
    const char* s = "ClipboardSettings";
    kti::WriteSwitch(s, "ClipboardSize", size);
    kti::WriteSwitch(s, "ClipboardColor", colour);
    kti::WriteSwitch(s, "ClipboardTimePath", timePath);
    return 0;
}

BRV_C_API int INIReadTableUnits(int* autoUnits, int* scientific, int* width, int* precision) {
    const char* s = "TableUnits";
    if (autoUnits) *autoUnits = ReadAnyCase(s, "AutoUnits", "TRUE");
    if (width) *width = IniReadInt(s, "FieldWidth", 4, nullptr);
    if (precision) *precision = IniReadInt(s, "Precision", 2, nullptr);
    // Read outside a null test because the result is returned as well.
    int sci = ReadAnyCase(s, "ScientificNotation", "FALSE");
    if (scientific) *scientific = sci;
    return sci;
}

BRV_C_API int INIWriteTableUnits(int autoUnits, int scientific, int width, int precision) {
    const char* s = "TableUnits";
    // While automatic units are on, the manual width, precision and notation are not written, so
    // the earlier choices are still in the file when automatic units are turned off again.
    if (!autoUnits) {
        kti::PutInt(s, "FieldWidth", width);
        kti::PutInt(s, "Precision", precision);
        kti::WriteSwitch(s, "ScientificNotation", scientific);
    }
    kti::WriteSwitch(s, "AutoUnits", autoUnits);
    return 0;
}

BRV_C_API int ReadINIDebugFlag(void) { return IniReadLong("Debug", "DebugOptions", 0, nullptr); }

// ---- Fonts.
BRV_C_API int ReadINIFont(const char* section, plat::LOGFONT* f, int* pointSize) {
    if (!section || !f) return 0;
    const FontDefaults d = DefaultsFor(section);
    // Shortens the integer reads below, which all use the same section. A key missing from the
    // file falls back alone, so a partly written font section still gives a full LOGFONT.
    auto rd = [&](const char* key, int def) { return IniReadInt(section, key, def, nullptr); };
    f->lfHeight = rd("height", d.height);
    f->lfWidth = rd("width", 0);
    f->lfEscapement = rd("escapement", 0);
    f->lfOrientation = rd("orientation", 0);
    f->lfWeight = rd("weight", d.weight);
    // The byte fields keep only the low eight bits of the stored number, so 256 would read as 0.
    f->lfItalic = plat::BYTE(rd("italic", 0));
    f->lfUnderline = plat::BYTE(rd("underline", 0));
    f->lfStrikeOut = plat::BYTE(rd("strikeout", 0));
    f->lfCharSet = plat::BYTE(rd("charset", 0));
    f->lfOutPrecision = plat::BYTE(rd("outprecision", 7));
    f->lfClipPrecision = plat::BYTE(rd("clipprecision", 48));
    f->lfQuality = plat::BYTE(rd("quality", 2));
    // strcmp returns 0 on a match, so EditorFont gets 1 and every other section 0.
    f->lfPitchAndFamily = plat::BYTE(rd("pitchandfamily", std::strcmp(section, "EditorFont") ? 0 : 1));
    // A LOGFONT face name holds 32 characters with its terminator, and the size passed here must
    // stay in step with that.
    IniReadString(section, "facename", d.face, f->lfFaceName, 32);
    // The point size has no field in the LOGFONT, so it is stored under its own key and handed
    // back on its own.
    int pts = rd("PointSize", d.points);
    if (pointSize) *pointSize = pts;
    return 0;
}

BRV_C_API int WriteINIFont(const char* section, const plat::LOGFONT* f, int pointSize) {
    if (!section || !f) return 0;
    auto wr = [&](const char* key, int v) { kti::PutInt(section, key, v); };
    wr("height", f->lfHeight);
    wr("width", f->lfWidth);
    wr("escapement", f->lfEscapement);
    wr("orientation", f->lfOrientation);
    wr("weight", f->lfWeight);
    wr("italic", f->lfItalic);
    wr("underline", f->lfUnderline);
    wr("strikeout", f->lfStrikeOut);
    wr("charset", f->lfCharSet);
    wr("outprecision", f->lfOutPrecision);
    wr("clipprecision", f->lfClipPrecision);
    wr("quality", f->lfQuality);
    wr("pitchandfamily", f->lfPitchAndFamily);
    char face[32];
    // The face is copied and cut at 31 characters first, because a caller may have filled all 32
    // places without a terminator. Writing the field directly could then read past its end.
    std::memcpy(face, f->lfFaceName, sizeof face);
    face[31] = 0;
    kti::PutString(section, "facename", face);
    wr("PointSize", pointSize);
    return 0;
}

BRV_C_API int INIReadGraphTitleFont(plat::LOGFONT* f, int* p) { return ReadINIFont("GraphicsTitleFont", f, p); }
BRV_C_API int INIWriteGraphTitleFont(const plat::LOGFONT* f, int p) { return WriteINIFont("GraphicsTitleFont", f, p); }
BRV_C_API int INIReadGraphSubtitleFont(plat::LOGFONT* f, int* p) { return ReadINIFont("GraphicsSubTitleFont", f, p); }
BRV_C_API int INIWriteGraphSubtitleFont(const plat::LOGFONT* f, int p) {
    return WriteINIFont("GraphicsSubTitleFont", f, p);
}
BRV_C_API int INIReadGraphTagFont(plat::LOGFONT* f, int* p) { return ReadINIFont("GraphicsTagFont", f, p); }
BRV_C_API int INIWriteGraphTagFont(const plat::LOGFONT* f, int p) { return WriteINIFont("GraphicsTagFont", f, p); }
BRV_C_API int INIReadGraphMajorFont(plat::LOGFONT* f, int* p) { return ReadINIFont("GraphMajorFont", f, p); }
BRV_C_API int INIWriteGraphMajorFont(const plat::LOGFONT* f, int p) { return WriteINIFont("GraphMajorFont", f, p); }
BRV_C_API int INIReadPolarGridFont(int n, plat::LOGFONT* f, int* p) {
    // The temporary Key stays alive until ReadINIFont returns, so its text is valid for all the
    // reads made there.
    return ReadINIFont(Key("GraphPolarGrid%dFont", n), f, p);
}
BRV_C_API int INIWritePolarGridFont(int n, const plat::LOGFONT* f, int p) {
    return WriteINIFont(Key("GraphPolarGrid%dFont", n), f, p);
}
BRV_C_API int INIReadGraphAxisFont(int axis, plat::LOGFONT* f, int* p) {
    // Must stay in scope for the whole call, since the section name of a numbered axis is built in
    // it.
    char buf[32];
    return ReadINIFont(AxisFontSection(axis, buf, sizeof buf), f, p);
}
BRV_C_API int INIWriteGraphAxisFont(int axis, const plat::LOGFONT* f, int p) {
    char buf[32];
    return WriteINIFont(AxisFontSection(axis, buf, sizeof buf), f, p);
}

// Stores the value without a range check and returns it. Font sections already written to the file
// are not affected, since the class only decides the defaults of missing keys.
BRV_C_API int SetScreenResolution(int screenClass) { return g_screenClass = screenClass; }
BRV_C_API int GetScreenResolution(void) { return g_screenClass; }
