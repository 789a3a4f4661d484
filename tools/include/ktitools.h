#pragma once
// ktitools: the shared tools of the simulator side. The per-user settings file and its
// readers and writers, the window registry and the command message to the simulator's front
// end, memory blocks that cross libraries, message boxes, strings and complex values.
// Every export is a plain C function under its own name; integers are 32 bits.
#include <cstdint>

#include "graphreport.h"
#include "plat/export.h"
#include "plat/gdi.h"
#include "plat/types.h"

// ---- Fixed names shared by the graph library, the front end, command mode and the engine.
#define KTI_PROGRAM_LOGO            "Brevinor"
#define KTI_PROGRAM_NAME            "Brevinor 8.5"
#define KTI_FRAME_CLASS             "KTIFRAMECLASS"
#define KTI_PROP_CURRENT            "gwwcurrent"
#define KTI_PROP_MAPMODE            "gwwmapmode"
#define KTI_PROP_HWND               "gwwhwnd"
#define KTI_PROP_GRAPHIC_CHILD      "gwwhwndgraphicchild"
#define KTI_PROP_GRAPH_TEXT_CHILD   "gwwgraphtextchild"
#define KTI_PROP_MDICHILD_TYPE      "gwwmdichildtye"
#define KTI_PROP_FLOAT_CURSOR_WIN   "gwwfloatcursorwin"
#define KTI_PROP_FREQ_WIN           "gwwfreqwin"
#define KTI_PROP_TABLE_DATA_OFFSET  "tabledataoffset"
#define KTI_PROP_TABLE_DATA_SEGMENT "tabledatasegment"

// The command message sent to the window of registry slot 0; the function code is in the low
// 16 bits of wParam.
#define KTI_TOOLS_COMMAND_MESSAGE 1182
// The receiver answers this for a function code it has no case for (0 otherwise), so that a
// caller that would wait for the code's end notice does not wait in vain.
#define KTI_TOOLS_UNKNOWN_CODE (-1)
// The function codes of the command message (ktitools_codes.def).
enum KtiToolsCode : unsigned {
#define KTI_CODE(number, name, argument) name = number,
#include "ktitools_codes.def"
#undef KTI_CODE
};
// The block of the front end's state that KTI_COPY_STATE fills: 10012 words.
#define KTI_STATE_BLOCK_SIZE 40048
// The end notice of an analysis or optimisation, sent to the window of slot 3.
#define KTI_COMMAND_DONE 1228
// Slots of the window registry.
#define KTI_SLOT_FRAME        0
#define KTI_SLOT_MAIN         1
#define KTI_SLOT_COMMAND_MODE 3
#define KTI_SLOT_COUNT        8

// Sizes of the parameter blocks kept for the front end, in bytes.
#define KTI_NONLIN_BLOCK_SIZE     40
#define KTI_OPTION_BLOCK_SIZE     112
#define KTI_NONLIN_OPT_BLOCK_SIZE 64
#define KTI_LIN_OPT_BLOCK_SIZE    104
#define KTI_YOPT_BLOCK_SIZE       48

// Argument of IniWindowPos.
struct IniWindowPosRecord {
    plat::HWND window;
    std::int32_t action;  // 1 restore; 3 or 5 save; anything else does nothing
};

// ---- Memory blocks, message boxes, strings and complex values.
BRV_C_API_NODISCARD void* GetMem(unsigned int size);
BRV_C_API int FreeMem(void* block);
BRV_C_API_NODISCARD void* ExtendMem(void* block, unsigned int size);
BRV_C_API int ValidPointer(const void* p);
BRV_C_API int InitGlobalMem(void);
BRV_C_API int FreeGlobalMem(void);
BRV_C_API int ErrorBox(const char* text);
BRV_C_API int WarningBox(const char* text);
BRV_C_API int AdvisoryBox(const char* text);
BRV_C_API int SorryBox(void);
BRV_C_API int WinExit(void);
BRV_C_API int StripLeadingBlanks(char* text);
BRV_C_API char* StripTrailingBlanks(char* text);
BRV_C_API int StripLeadingAndTrailingBlanks(char* text);
BRV_C_API int RemoveTrailingZeros(char* number);
BRV_C_API int bIsFloatString(const char* text);
BRV_C_API int EQUAL_float(float a, float b, float tolerance);
BRV_C_API int EQUAL_double(double a, double b, double tolerance);
BRV_C_API double ComplexToMagnitude(double re, double im);
BRV_C_API double ComplexToPhase(double re, double im);
BRV_C_API int ComplexToMagnitudeVector(const double* re, const double* im, int count, double* out);
BRV_C_API int ComplexToPhaseVector(const double* re, const double* im, int count, double* out);

// ---- The user settings file.
BRV_C_API int SetINICktFileName(const char* unused);
BRV_C_API_NODISCARD int SetupINIFile(void);
BRV_C_API_NODISCARD int CreateINIFile(void);
BRV_C_API_NODISCARD int CreateCktINIFile(void);
BRV_C_API int SaveINIFile(void);
BRV_C_API int bFileExists(const char* path);
BRV_C_API int IniReadInt(const char* section, const char* key, int def, int* out);
BRV_C_API_NODISCARD int IniWriteInt(const char* section, const char* key, int value);
// Longs are 32 bits (colours among them), written "0x%lx".
BRV_C_API int IniReadLong(const char* section, const char* key, int def, int* out);
BRV_C_API_NODISCARD int IniWriteLong(const char* section, const char* key, int value);
BRV_C_API int IniReadString(const char* section, const char* key, const char* def, char* buf, int size);
BRV_C_API_NODISCARD int IniWriteString(const char* section, const char* key, const char* text);
BRV_C_API int IniIsSectionExist(const char* section);
BRV_C_API int IniDialogPos(plat::HWND dialog, unsigned int id, int restore);
BRV_C_API int IniWindowPos(IniWindowPosRecord* record, unsigned int id);
BRV_C_API int IniReadFileOpenPath(char* buf);  // at least 256 characters
BRV_C_API int IniWriteFileOpenPath(const char* path);
BRV_C_API_NODISCARD int WriteINIPicklistCount(int n);
BRV_C_API int ReadINIPicklistCount(void);
BRV_C_API char* GetPickList(int index, int unused, char* buf);  // buf of at least 264 characters
BRV_C_API int INIAppendPickList(int unused);
BRV_C_API int INILoadPickList(int unused);
BRV_C_API void INIDeletePicklist(void);
BRV_C_API int ReadINIStates(void);

// ---- Default switches written into a new settings file.
BRV_C_API int CreateINIToggles(int full);
BRV_C_API int WriteINIToggles(void);
BRV_C_API int WriteINISettings(void);

// ---- Window registry and kept values.
BRV_C_API int InitializeKTITools(plat::HWND window, int processId);
BRV_C_API plat::HWND GetHWNDFrame(void);
BRV_C_API plat::HWND GetHWNDBrevinor(void);
BRV_C_API plat::HWND GetHWNDKTITestShell(void);
BRV_C_API const char* GetProgramLogo(void);
BRV_C_API int SetSimulatorName(const char* name);
BRV_C_API const char* GetSimulatorName(void);
BRV_C_API int ToolsSLprintf(const char* text);
BRV_C_API int GetNonLinParas(void* dest);
BRV_C_API int GetNonLinOptionParas(void* dest);
BRV_C_API int GetLinOptParas(void* dest);
BRV_C_API int GetNonLinOptParas(void* dest);
BRV_C_API int GetYOptParas(void* dest);
BRV_C_API int GetUserFileName(char* dest);
BRV_C_API int GetAuditFileName(char* dest);

// ---- The command message. Queries write their answer into the word `answer` points to and
// return the send's result; setters pass their value. Functions marked * send nothing and
// answer 0 while slot 0 is empty.
BRV_C_API int ISbAutoScale(int* answer);
BRV_C_API int ISbAutoUnits(int* answer);
BRV_C_API int bISAutoUnits(int* answer);
BRV_C_API int SetGlobalPathName(const char* path);
BRV_C_API int SETEditorFontPointSize(int points);
BRV_C_API int SETGraphFontPointSize(int points);
BRV_C_API int ISbReadOnly(int* answer);
BRV_C_API int ISbCircuitTile(int* answer);
BRV_C_API int SETbAutoOutput(int flag);
BRV_C_API int SETbSaveScreen(int flag);
BRV_C_API int SETbUseWorkingDir(int flag);
BRV_C_API int SETbAutoDataLoad(int flag);
BRV_C_API int SETbAutoReportToggle(int flag);
BRV_C_API int SETbMinimizeReporter(int flag);
BRV_C_API int SETbEnable3dControls(int flag);
BRV_C_API int SETbAutoScale(int flag);
BRV_C_API int SETbAutoUnits(int flag);
BRV_C_API int SETbFFTPrompt(int flag);
BRV_C_API int SETbClosePrompt(int flag);
BRV_C_API int ISbAutoOutput(int* answer);
BRV_C_API int ISbAutoDataLoad(int* answer);
BRV_C_API int ISbAutoReportToggle(int* answer);
BRV_C_API int ISbMinimizeReporter(int* answer);
BRV_C_API int ISbSaveScreen(int* answer);
BRV_C_API int ISbUseWorkingDir(int* answer);
BRV_C_API int ISbEnable3dControls(int* answer);
BRV_C_API int ISbFFTPrompt(int* answer);
BRV_C_API int ISbClosePrompt(int* answer);
BRV_C_API int GETToolFlag(int* answer);
BRV_C_API int SETbReadOnly(int flag);
BRV_C_API int SETbAutoClose(int flag);
BRV_C_API int SETbCircuitTile(int flag);
BRV_C_API int SETAutoReportToggle(int value);
BRV_C_API int SETToolFlag(int toolType);
BRV_C_API int FRAMEPrintSaveFontsInfo(void);
BRV_C_API int FRAMEMDIMenuAdjust(void);
BRV_C_API int ISLinearMode(int* answer);
BRV_C_API int FrameMDIMenuAdjust(void);
BRV_C_API int GetFrameFileMenuHandle(plat::HMENU* menu);
BRV_C_API int ISVoltageProbe(int* answer);
BRV_C_API int StartAnalysis(void);                   // *
BRV_C_API int OpenAnalysisDialogBox(void);           // *
BRV_C_API int OpenStabilityAnalysisDialogBox(void);  // *
BRV_C_API int bTOOLSExtractReportData(void* report, int a, int b);
BRV_C_API int bISSchematic(int* answer);
BRV_C_API int SETbFloatDataCursor(int flag);
BRV_C_API int ISbFloatDataCursor(int* answer);
BRV_C_API int OpenBrodOptDialogBox(void);          // *
BRV_C_API int OpenOscAnaDialogBox(void);           // *
BRV_C_API int OpenOscDesignDialogBox(void);        // *
BRV_C_API int OpenSPOptDialogBox(void);            // *
BRV_C_API int OpenLinOptDialogBox(void);           // *
BRV_C_API int OpenYOptDialogBox(void);             // *
BRV_C_API int SetAuditFileName(const char* name);  // *, the name is kept first
BRV_C_API int SetVoltageProbe(int value);          // *
BRV_C_API int SetGraphicsData(int v1, int v2, int v3, int v4, int v5, int v6, int v7, int v8, int v9, int v10, int v11,
                              int v12);                            // *, the values are kept first
BRV_C_API int SetLinOptParas(const void* block);                   // *, the block is kept first
BRV_C_API int SetNonLinOptParas(const void* block);                // *
BRV_C_API int StartOpt(void);                                      // *
BRV_C_API int StartAna(void);                                      // *
BRV_C_API int StartStabAna(void);                                  // *
BRV_C_API int SetYOptParas(const void* block);                     // *
BRV_C_API int SetNonLinOptionParas(const void* block, int value);  // *
BRV_C_API int SetSmiTypeToQY70(int type, int extra);               // *
BRV_C_API int SetNonLinParas(const void* block, int value);        // *
BRV_C_API int EnableVNA(int flag);
BRV_C_API int IsVNAEnabled(void);
BRV_C_API int IsErrorBeep(void);
BRV_C_API std::intptr_t GetVNAFunctionPointer(std::intptr_t value);
BRV_C_API int CloseAna(void);                      // *
BRV_C_API int CloseOpt(void);                      // *
BRV_C_API int SaveUserFileName(const char* name);  // *, the name is kept first

// ---- Other window and process operations.
BRV_C_API int SendMsgToCmdApp(int commandId);
BRV_C_API int IsInCommandTestMode(void);
BRV_C_API int CleanUpQY70(void);
BRV_C_API_NODISCARD int LoadCircuitFile(plat::WPARAM wParam, const char* path);
BRV_C_API_NODISCARD int LaunchSimulator(const char* arguments);
BRV_C_API int CloseSimulator(void);

// ---- Typed settings.
// The saved scaling of one graph axis.
struct AxisRescale {
    double minimum;  // the rho of the rho and circular axes
    double maximum;
    std::int32_t minorDivs;
    std::int32_t majorDivs;
    std::int32_t autoScale;
    std::int32_t autoUnits;
    std::int32_t linear;
    std::int32_t minorGrid;
    char* label;
    std::int32_t labelSize;
    std::int32_t width, precision, scientific, prefix;
};
// Options of the harmonic-balance simulator's nonlinear analysis.
struct NonlinearOptions {
    std::int32_t performDcInit;
    std::int32_t initUsing;
    std::int32_t harmonicReset;
    float maxHarmBalanceError;
    std::int32_t maxIterations;
    float newtonFactor;
    std::int32_t verbosity;
    std::int32_t minQNIterations;
    float qnMaxHarmBalanceError;
    float normFreqStep;
    std::int32_t freqSteps;
};

#define KTI_GLOBAL_INT(reader, writer, key, def) \
    BRV_C_API int reader(void);                  \
    BRV_C_API int writer(int value);
#define KTI_GLOBAL_INT_READER(reader, key, def) BRV_C_API int reader(void);
#define KTI_GLOBAL_SWITCH(reader, writer, key, def) \
    BRV_C_API int reader(void);                     \
    BRV_C_API int writer(int flag);
#include "ktitools_settings.def"
#undef KTI_GLOBAL_INT
#undef KTI_GLOBAL_INT_READER
#undef KTI_GLOBAL_SWITCH

BRV_C_API int ReadINISettings(void);
BRV_C_API int ReadINIToggles(void);
BRV_C_API int ReadINIToolFlag(void);
BRV_C_API int IniReadVoltageUnits(UnitFormat* format);
BRV_C_API int IniReadAmpUnits(UnitFormat* format);
BRV_C_API int IniReadFreqUnits(UnitFormat* format);
BRV_C_API int IniReadTimeUnits(UnitFormat* format);
BRV_C_API int IniWriteVoltUnits(const UnitFormat* format);
BRV_C_API int IniWriteAmpUnits(const UnitFormat* format);
BRV_C_API int IniWriteFreqUnits(const UnitFormat* format);
BRV_C_API int IniWriteTimeUnits(const UnitFormat* format);
BRV_C_API int INIReadScientificDisplay(int* out);
BRV_C_API int bISAccumulate(int* out);
BRV_C_API int INIReadNumTotalTraceColor(void);
BRV_C_API int INIWriteNumTotalTraceColor(int n);
BRV_C_API int INIReadDefaultTerms(float* re, float* im);
BRV_C_API int INIWriteDefaultTerms(float re, float im);
BRV_C_API int IniReadNonLinOptions(NonlinearOptions* options);
BRV_C_API int IniWriteNonLinOptions(const NonlinearOptions* options);
BRV_C_API int ReadIniFontSave(void);
BRV_C_API int WriteIniFontSave(int flag);
BRV_C_API int ReadINICustColors(plat::COLORREF* colours16);
BRV_C_API int WriteINICustColors(const plat::COLORREF* colours16);
BRV_C_API int ReadINIDefaultColors(plat::COLORREF* graphics56, plat::COLORREF* custom16, plat::COLORREF* foreground,
                                   plat::COLORREF* background);
BRV_C_API int GetINIDefaultColors(plat::COLORREF* graphics56, plat::COLORREF* custom16, void* unused1, void* unused2,
                                  plat::COLORREF* foreground, plat::COLORREF* background);
BRV_C_API int WriteINIDefaultColors(const plat::COLORREF* graphics56, const plat::COLORREF* custom16, void* unused,
                                    int writeGraphics);
BRV_C_API int IniReadEditorColors(plat::COLORREF* colours8);
BRV_C_API int IniWriteEditorColors(const plat::COLORREF* colours8);
BRV_C_API int INIReadGraphicsColor(plat::COLORREF* colours23);
BRV_C_API int INIWriteGraphicsColor(const plat::COLORREF* colours23);
BRV_C_API int INIReadGraphicsTraceColor(int trace, plat::COLORREF* pair, int both);
BRV_C_API int INIWriteGraphicsTraceColor(int trace, const plat::COLORREF* pair, int both);
BRV_C_API int IniReadHighlightColor(plat::COLORREF* colour);
BRV_C_API int IniWriteHighlightColor(const plat::COLORREF* colour);
BRV_C_API int INIReadGridLineStyle(int major, int* style, int* width);
BRV_C_API int INIWriteGridLineStyle(int major, int style, int width);
BRV_C_API int INIReadPolarGridLineStyle(int n, int* style, int* width);
BRV_C_API int INIWritePolarGridLineStyle(int n, int style, int width);
BRV_C_API int INIReadTraceLineStyle(int n, int* style, int* width);
BRV_C_API int INIWriteTraceLineStyle(int n, int style, int width);
BRV_C_API int INIReadTraceFillStyle(int n, int* out);
BRV_C_API int INIWriteTraceFillStyle(int n, int value);
BRV_C_API int INIReadRescaleData(int axis, AxisRescale* data);
BRV_C_API int INIWriteRescaleData(int axis, const AxisRescale* data);
BRV_C_API int InitReadVNASettings(char* analyzer, int* address, int* port, double* impedance, int* refresh, int* rate);
BRV_C_API int InitWriteVNASettings(const char* analyzer, int address, int port, double impedance, int refresh,
                                   int rate);
BRV_C_API int IniReadPrinterSetup(char* name, char* size, char* source, int* orientation);
BRV_C_API int IniWritePrinterSetup(const char* name, const char* size, const char* source, int orientation);
BRV_C_API int ReadIniClipboardSettings(int* size, int* colour, int* timePath);
BRV_C_API int WriteIniClipboardSettings(int size, int colour, int timePath);
BRV_C_API int INIReadTableUnits(int* autoUnits, int* scientific, int* width, int* precision);
BRV_C_API int INIWriteTableUnits(int autoUnits, int scientific, int width, int precision);
BRV_C_API int ReadINIDebugFlag(void);
BRV_C_API int ReadINIFont(const char* section, plat::LOGFONT* font, int* pointSize);
BRV_C_API int WriteINIFont(const char* section, const plat::LOGFONT* font, int pointSize);
BRV_C_API int INIReadGraphTitleFont(plat::LOGFONT* font, int* pointSize);
BRV_C_API int INIWriteGraphTitleFont(const plat::LOGFONT* font, int pointSize);
BRV_C_API int INIReadGraphSubtitleFont(plat::LOGFONT* font, int* pointSize);
BRV_C_API int INIWriteGraphSubtitleFont(const plat::LOGFONT* font, int pointSize);
BRV_C_API int INIReadGraphTagFont(plat::LOGFONT* font, int* pointSize);
BRV_C_API int INIWriteGraphTagFont(const plat::LOGFONT* font, int pointSize);
BRV_C_API int INIReadGraphMajorFont(plat::LOGFONT* font, int* pointSize);
BRV_C_API int INIWriteGraphMajorFont(const plat::LOGFONT* font, int pointSize);
BRV_C_API int INIReadPolarGridFont(int n, plat::LOGFONT* font, int* pointSize);
BRV_C_API int INIWritePolarGridFont(int n, const plat::LOGFONT* font, int pointSize);
BRV_C_API int INIReadGraphAxisFont(int axis, plat::LOGFONT* font, int* pointSize);
BRV_C_API int INIWriteGraphAxisFont(int axis, const plat::LOGFONT* font, int pointSize);
BRV_C_API int SetScreenResolution(int screenClass);
BRV_C_API int GetScreenResolution(void);

// ---- Engineering units and number formatting.
BRV_C_API int GetNiceAxisUnits(double a, double b);
BRV_C_API double UnitScalingFactor(int from, int to);
BRV_C_API int GetNiceUnits(double value, double range, int unitType, int preferLarger);
BRV_C_API int CalFieldWidthPrecision(double minimum, double maximum, UnitFormat* format, int divisions);
BRV_C_API int FormatUnitsAndPrecision(double value, const UnitFormat* format, char* buffer, int size, int suffix);
BRV_C_API const char* FmtFlt(double value, int mode, int digits);
// The texts of the prefix and unit codes ("" outside the tables).
BRV_C_API const char* GetUnitPrefixText(int prefix);
BRV_C_API const char* GetUnitTypeText(int unit);

// ---- Graph record routines, window routines and value checks.
BRV_C_API int InitializeGraphicsStructure(GraphReport* report, int axes);
BRV_C_API int DuplicateGraphicsStructure(GraphReport* dst, const GraphReport* src);
BRV_C_API int CopyCompleteTraceDataStructure(TraceVector* dst, const TraceVector* src);
BRV_C_API int bIsPolarPlot(const GraphReport* report);
BRV_C_API int SetFullExtents(plat::HWND window, plat::HDC dc, plat::RECT rect);
BRV_C_API int ReleaseFullExtents(plat::HDC dc);
BRV_C_API int cwCenter(plat::HWND window, int offset);
BRV_C_API int iPointSizeToLogical(plat::HWND window, int pointSize);
BRV_C_API int iLogicalToPointsize(plat::HWND window, const plat::LOGFONT* font);
BRV_C_API int* swap(int* a, int* b);
BRV_C_API int bGetSelectionSpecs(int value);
BRV_C_API int IsZero(double value);
BRV_C_API int ValidDataPoint(double value);
BRV_C_API int IsFileNameValid(const char* name);
