// The command message of the shared tools.
#include "plat/plat.h"
#include "toolcmd.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "circuit.h"
#include "editor.h"
#include "jqids.h"
#include "jqstate.h"
#include "jqtmpl.h"
#include "ktitools.h"
#include "plat/app.h"
#include "report.h"
#include "services.h"
#include "winmain.h"

using namespace plat;

namespace jq {

namespace {

// The settings copies by their set and query codes.
struct Setting {
    int set, query;
    int FrontEndState::*flag;
};
const Setting kSettings[] = {
    {1154, 1165, &FrontEndState::AutoOutput},     {1155, 1169, &FrontEndState::SaveScreen},
    {1156, 1170, &FrontEndState::UseWorkingDir},  {1157, 1166, &FrontEndState::AutoDataLoad},
    {1158, 1167, &FrontEndState::AutoReport},     {1159, 1168, &FrontEndState::AutoMinimize},
    {1161, 1128, &FrontEndState::AutoScale},      {1162, 1130, &FrontEndState::AutoUnits},
    {1163, 1172, &FrontEndState::FFTParamPrompt}, {1164, 1173, &FrontEndState::ClosePrompt},
    {1229, 1231, &FrontEndState::EnableVNA},      {1234, 1233, &FrontEndState::ErrorBeep},
    {1178, 0, &FrontEndState::AutoReport},        {1176, 0, &FrontEndState::AutoClose},
    {1179, 1174, &FrontEndState::ToolFlag},       {1175, 0, &FrontEndState::EditorLocked},
    {1151, 1150, &FrontEndState::Unnamed1151},    {1145, 0, &FrontEndState::Unnamed1145},
    {0, 1129, &FrontEndState::AccumulateMode},    {0, 1184, &FrontEndState::LinearMode},
    {0, 1194, &FrontEndState::VoltageProbe},      {0, 1201, &FrontEndState::ProjectMode},
    {0, 1203, &FrontEndState::FloatDataCursor},
};

void Answer(LPARAM lp, int value) {
    if (auto* out = reinterpret_cast<int*>(lp)) *out = value;
}

void SaveUserFile() {
    if (S().ProjectMode) return;
    char name[600] = "";
    GetUserFileName(name);
    std::string path = name;
    if (path.empty()) {
        if (!S().BackupFileName.empty()) std::remove(S().BackupFileName.c_str());
        path = S().CircuitFileName;
    }
    WriteCircuitFile(path);
}

}  // namespace

int ExtractResponseTraces(void* report, int axis, int index) {
    return BuildResponseTraces(static_cast<GraphReport*>(report), axis, index);
}

int ToolCommandHandler(HWND, WPARAM wp, LPARAM lp, bool* unknown) {
    const int code = LOWORD(wp);
    for (const Setting& s : kSettings) {
        if (code == s.set && s.set) {
            S().*s.flag = int(lp);
            return 0;
        }
        if (code == s.query && s.query) {
            Answer(lp, S().*s.flag);
            return S().*s.flag;
        }
    }
    switch (code) {
    case 1127: StatusText(lp ? reinterpret_cast<const char*>(lp) : ""); return 0;
    case 1146: S().EditorSettings.font.lfHeight = LONG(lp); return 0;
    case 1149: return S().Unnamed1145;
    case 1160:
    case 1171:
    case 1180:
    case 1185:
    case 1215:
    case 1225: return 0;
    case 1183:
        if (lp) std::memset(reinterpret_cast<void*>(lp), 0, 40048);  // the exchange block nothing writes
        return 0;
    case 1186: {
        HMENU file = GetFileMenu();
        if (auto* out = reinterpret_cast<HMENU*>(lp)) *out = file;
        return 0;
    }
    case 1196: plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_ANALYSIS, kInternal); return 0;
    case 1198: {
        CircuitOpenRequest r;
        r.kind = kOpenNamed;
        r.path = lp ? reinterpret_cast<const char*>(lp) : "";
        PostOpenRequest(r);
        return 0;
    }
    case 1200:
        return ExtractResponseTraces(reinterpret_cast<void*>(lp), int((wp >> 16) & 0xFF), int((wp >> 24) & 0xFF));
    case 1202:
        if (int(lp) != S().FloatDataCursor) plat::SendMessage(S().FrameWindow, WM_COMMAND, ID_FLOAT_CURSOR, kInternal);
        S().FloatDataCursor = int(lp);
        return 0;
    case 1207: Answer(lp, int(std::intptr_t(S().AnalysisDialog) != 0)); return 0;
    case 1209: Answer(lp, 0); return 0;
    case 1217: plat::MessageBox(nullptr, "SETX Y Z DIV", "Not implemented yet", MB_OK); return 0;
    case 1222:
    case 1223:
        if (S().AnalysisDialog) plat::SendMessage(S().AnalysisDialog, WM_COMMAND, IDOK, 0);
        return 0;
    case 1236:
        if (lp == 1 && S().AnalysisDialog) plat::SendMessage(S().AnalysisDialog, WM_COMMAND, IDCANCEL, 0);
        return 0;
    case 1237: SaveUserFile(); return 0;
    default: {
        char text[80];
        std::snprintf(text, sizeof text, "Unknown Message :%d: in Tool Command Handler", int(wp));
        StatusText(text);
        if (unknown) *unknown = true;
        return KTI_TOOLS_UNKNOWN_CODE;
    }
    }
}

}  // namespace jq
