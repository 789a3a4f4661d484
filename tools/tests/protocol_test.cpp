// The window registry and the command message.
#include <functional>

#include "kti_fixture.h"
#include "plat/clock.h"
#include "plat/process.h"
#include "plat/profile.h"

namespace {

// Checks which windows the library knows, which messages its functions send them, and what it
// keeps when there is no receiver. The fixture empties the slots before each test, so a test
// starts unregistered and calls Register when it needs a receiver in slot 0. Messages to the test
// windows land in rec.got, where the tests compare code, wParam, lParam and text. Queries are
// answered from rec.answers or by the rec.onCommand hook, which runs while the send is still in
// progress.
class KtiProtocol : public KtiTest {
protected:
    void Register() {
        frame = MakeWindow();
        // A failed assertion in a helper ends the helper, not the calling test.
        ASSERT_EQ(InitializeKTITools(frame, 0), 1);
    }
    plat::HWND frame = nullptr;
};

TEST_F(KtiProtocol, RegistryBySlot) {
    plat::ModalRecorder boxes;
    plat::HWND cmd = MakeWindow();
    // Slot 3 has to be filled before Register, because registering slot 0 is what posts the notice
    // to it.
    EXPECT_EQ(InitializeKTITools(cmd, 3), 1);
    Register();
    EXPECT_EQ(GetHWNDFrame(), frame);
    EXPECT_EQ(GetHWNDKTITestShell(), cmd);
    EXPECT_EQ(GetHWNDBrevinor(), nullptr);
    // Registering slot 0 tells command mode, by a posted command, that the receiver is ready.
    EXPECT_TRUE(rec.got.empty());
    // The notice is posted, not sent, so it arrives once the queue is run. Entries do not record
    // their window; the command 1232 is what identifies it.
    plat::PumpMessages();
    ASSERT_EQ(rec.got.size(), 1u);
    EXPECT_EQ(rec.got[0].msg, plat::UINT(plat::WM_COMMAND));
    EXPECT_EQ(rec.got[0].wp, 1232u);
    // Both numbers are refused with 0 and a box each, and the frame registered earlier stays in
    // place.
    for (int bad : {8, -1}) { EXPECT_EQ(InitializeKTITools(cmd, bad), 0); }
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(boxes.requests[0].text, "Unknown Process ID Code");
    EXPECT_EQ(GetHWNDFrame(), frame);
    EXPECT_STREQ(GetProgramLogo(), "Brevinor");
    // 100 characters go in and 81 come back.
    std::string longName(100, 'n');
    SetSimulatorName(longName.c_str());
    EXPECT_EQ(std::string(GetSimulatorName()), std::string(81, 'n'));
}

TEST_F(KtiProtocol, EverySendCarriesItsCodeAndValue) {
    Register();
    int word = 0;
    // Queries pass the address of the caller's word in lParam, so the table can compare against it
    // exactly.
    const plat::LPARAM wordAddr = reinterpret_cast<plat::LPARAM>(&word);
    plat::HMENU menu = nullptr;
    int report = 0;
    struct Row {
        const char* name;
        std::function<int()> call;
        unsigned wp;
        // The value -1 means that lParam is not compared, as for SetGlobalPathName, whose row has
        // no fixed value to expect.
        plat::LPARAM lp;
    };
    // The code sits in the low 16 bits of wParam and some calls pack an argument above it. For
    // bTOOLSExtractReportData, 0x12 fills the low byte and 0x345 gives its low byte 0x45 to the
    // next one, making 0x4512. SetSmiTypeToQY70 puts its second argument, 7, there and its first,
    // 2, in lParam.
    const Row rows[] = {
        {"ISbAutoScale", [&] { return ISbAutoScale(&word); }, 1128, wordAddr},
        {"bISAutoUnits", [&] { return bISAutoUnits(&word); }, 1130, wordAddr},
        {"SetGlobalPathName", [] { return SetGlobalPathName("/p"); }, 1144, -1},
        {"SETEditorFontPointSize", [] { return SETEditorFontPointSize(11); }, 1146, 11},
        {"SETGraphFontPointSize", [] { return SETGraphFontPointSize(9); }, 1148, 9},
        {"ISbReadOnly", [&] { return ISbReadOnly(&word); }, 1152, wordAddr},
        {"ISbCircuitTile", [&] { return ISbCircuitTile(&word); }, 1153, wordAddr},
        {"SETbAutoOutput", [] { return SETbAutoOutput(1); }, 1154, 1},
        {"SETbClosePrompt", [] { return SETbClosePrompt(0); }, 1164, 0},
        {"ISbAutoOutput", [&] { return ISbAutoOutput(&word); }, 1165, wordAddr},
        {"ISbUseWorkingDir", [&] { return ISbUseWorkingDir(&word); }, 1170, wordAddr},
        {"ISbEnable3dControls", [&] { return ISbEnable3dControls(&word); }, 1171, wordAddr},
        {"ISbClosePrompt", [&] { return ISbClosePrompt(&word); }, 1173, wordAddr},
        {"GETToolFlag", [&] { return GETToolFlag(&word); }, 1174, wordAddr},
        {"SETbReadOnly", [] { return SETbReadOnly(1); }, 1175, 1},
        {"SETAutoReportToggle", [] { return SETAutoReportToggle(2); }, 1178, 2},
        {"SETToolFlag", [] { return SETToolFlag(5); }, 1179, 5},
        {"FRAMEMDIMenuAdjust", [] { return FRAMEMDIMenuAdjust(); }, 1181, 0},
        {"ISLinearMode", [&] { return ISLinearMode(&word); }, 1184, wordAddr},
        {"FrameMDIMenuAdjust", [] { return FrameMDIMenuAdjust(); }, 1185, 0},
        {"GetFrameFileMenuHandle", [&] { return GetFrameFileMenuHandle(&menu); }, 1186,
         reinterpret_cast<plat::LPARAM>(&menu)},
        {"ISVoltageProbe", [&] { return ISVoltageProbe(&word); }, 1194, wordAddr},
        {"StartAnalysis", [] { return StartAnalysis(); }, 1196, 0},
        {"OpenAnalysisDialogBox", [] { return OpenAnalysisDialogBox(); }, 1196, 0},
        {"OpenStabilityAnalysisDialogBox", [] { return OpenStabilityAnalysisDialogBox(); }, 1197, 0},
        {"bTOOLSExtractReportData", [&] { return bTOOLSExtractReportData(&report, 0x12, 0x345); },
         1200u | (0x4512u << 16), reinterpret_cast<plat::LPARAM>(&report)},
        {"bISSchematic", [&] { return bISSchematic(&word); }, 1201, wordAddr},
        {"SETbFloatDataCursor", [] { return SETbFloatDataCursor(1); }, 1202, 1},
        {"ISbFloatDataCursor", [&] { return ISbFloatDataCursor(&word); }, 1203, wordAddr},
        {"OpenBrodOptDialogBox", [] { return OpenBrodOptDialogBox(); }, 1208, 0},
        {"OpenOscAnaDialogBox", [] { return OpenOscAnaDialogBox(); }, 1210, 0},
        {"OpenOscDesignDialogBox", [] { return OpenOscDesignDialogBox(); }, 1211, 0},
        {"OpenSPOptDialogBox", [] { return OpenSPOptDialogBox(); }, 1212, 0},
        {"OpenLinOptDialogBox", [] { return OpenLinOptDialogBox(); }, 1213, 0},
        {"OpenYOptDialogBox", [] { return OpenYOptDialogBox(); }, 1214, 0},
        {"SetVoltageProbe", [] { return SetVoltageProbe(4); }, 1216, 4},
        {"SetGraphicsData", [] { return SetGraphicsData(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12); }, 1217, 0},
        {"StartOpt", [] { return StartOpt(); }, 1221, 0},
        {"StartAna", [] { return StartAna(); }, 1222, 0},
        {"StartStabAna", [] { return StartStabAna(); }, 1223, 0},
        {"SetNonLinOptionParas",
         [] {
             // The block does not travel with the message: lParam carries the second argument, and
             // a receiver fetches the block with the matching getter.
             char b[KTI_OPTION_BLOCK_SIZE] = {};
             return SetNonLinOptionParas(b, 1);
         },
         1225, 1},
        {"SetSmiTypeToQY70", [] { return SetSmiTypeToQY70(2, 7); }, 1226u | (7u << 16), 2},
        {"SetNonLinParas",
         [] {
             char b[KTI_NONLIN_BLOCK_SIZE] = {};
             return SetNonLinParas(b, 3);
         },
         1227, 3},
        {"CloseAna", [] { return CloseAna(); }, 1236, 1},
        {"CloseOpt", [] { return CloseOpt(); }, 1236, 0},
    };
    for (const Row& r : rows) {
        // Emptied for each row, so that the count of one speaks for this call alone.
        rec.got.clear();
        EXPECT_EQ(r.call(), 0) << r.name;
        ASSERT_EQ(rec.got.size(), 1u) << r.name;
        EXPECT_EQ(rec.got[0].msg, plat::UINT(KTI_TOOLS_COMMAND_MESSAGE)) << r.name;
        EXPECT_EQ(rec.got[0].wp, plat::WPARAM(r.wp)) << r.name;
        if (r.lp != -1) { EXPECT_EQ(rec.got[0].lp, r.lp) << r.name; }
    }
}

TEST_F(KtiProtocol, QueriesAnswerThroughTheWord) {
    Register();
    // The recorder writes the number for a code into the int that lParam points to; codes not
    // listed here leave it untouched.
    rec.answers = {{1128, 1}, {1231, 1}, {1233, 2}};
    // A start value that is no answer shows whether the word was written.
    int word = -3;
    EXPECT_EQ(ISbAutoScale(&word), 0);
    EXPECT_EQ(word, 1);
    word = -3;
    ISbFFTPrompt(&word);  // unanswered: the word keeps what it held
    EXPECT_EQ(word, -3);
    EXPECT_EQ(IsVNAEnabled(), 1);
    EXPECT_EQ(IsErrorBeep(), 0);  // only exactly 1 is on
    // Without an answer the function returns its own argument. With the hook below in place the
    // same call gives 99.
    EXPECT_EQ(GetVNAFunctionPointer(1234), 1234);
    // A hook is needed because the answers map writes an int, while this query expects a value as
    // wide as a pointer.
    rec.onCommand = [](Received& r) {
        if ((r.wp & 0xFFFF) == 1235) *reinterpret_cast<std::intptr_t*>(r.lp) = 99;
    };
    EXPECT_EQ(GetVNAFunctionPointer(1234), 99);
    EXPECT_TRUE(EnableVNA(1));
    EXPECT_EQ(plat::ProfileString("Settings", "EnableVNA", "", (config + "/brvt85.ini").c_str()), "TRUE");
    // The change is also sent to the receiver, as the latest entry, besides being stored in the
    // settings file.
    EXPECT_EQ(rec.got[rec.got.size() - 1].wp, 1229u);
}

TEST_F(KtiProtocol, StarredFunctionsWithoutReceiverKeepTheirData) {
    rec.got.clear();
    unsigned char block[KTI_LIN_OPT_BLOCK_SIZE];
    // Each byte holds its own position modulo 256, so a shifted or shortened copy fails the
    // comparison.
    for (size_t i = 0; i < sizeof block; ++i) block[i] = static_cast<unsigned char>(i);
    EXPECT_EQ(SetLinOptParas(block), 0);
    unsigned char back[KTI_LIN_OPT_BLOCK_SIZE] = {};
    GetLinOptParas(back);
    EXPECT_EQ(std::memcmp(block, back, sizeof block), 0);
    // With no receiver the result is the number of bytes kept, terminator included: "audit.txt"
    // has 9 characters and gives 10. With a receiver the same call returns 0, as the next test
    // shows.
    EXPECT_EQ(SetAuditFileName("audit.txt"), 10);
    char name[300];
    EXPECT_EQ(GetAuditFileName(name), 10);
    EXPECT_STREQ(name, "audit.txt");
    EXPECT_EQ(SaveUserFileName("user.ckt"), 9);
    EXPECT_EQ(GetUserFileName(name), 9);
    EXPECT_STREQ(name, "user.ckt");
    for (auto f : {StartAnalysis, OpenYOptDialogBox, StartOpt, CloseAna}) EXPECT_EQ(f(), 0);
    EXPECT_EQ(SetSmiTypeToQY70(1, 0), 0);
    // Nothing was registered in this test, so even the calls that start an action must send
    // nothing.
    EXPECT_TRUE(rec.got.empty());
}

TEST_F(KtiProtocol, BlocksAndNamesAreKeptBeforeTheSend) {
    Register();
    std::vector<std::string> seen;
    // Reads the data back inside the send. A check made after the call could not tell whether the
    // block was stored before the message or after it.
    rec.onCommand = [&](Received& r) {
        unsigned code = unsigned(r.wp & 0xFFFF);
        char buf[300];
        if (code == 1219) {
            unsigned char b[KTI_NONLIN_OPT_BLOCK_SIZE];
            GetNonLinOptParas(b);
            seen.push_back(std::to_string(b[5]));
        }
        if (code == 1224) {
            unsigned char b[KTI_YOPT_BLOCK_SIZE];
            GetYOptParas(b);
            seen.push_back(std::to_string(b[47]));
        }
        if (code == 1227) {
            unsigned char b[KTI_NONLIN_BLOCK_SIZE];
            GetNonLinParas(b);
            seen.push_back(std::to_string(b[0]));
        }
        if (code == 1225) {
            unsigned char b[KTI_OPTION_BLOCK_SIZE];
            GetNonLinOptionParas(b);
            seen.push_back(std::to_string(b[111]));
        }
        // GetUserFileName returns the audit name as well: the list below expects "a.aud" from it
        // after SetAuditFileName. lParam points to the same text.
        if (code == 1215 || code == 1237) {
            GetUserFileName(buf);
            seen.push_back(buf);
            EXPECT_STREQ(reinterpret_cast<const char*>(r.lp), buf);
        }
    };
    // Each block is zero but for one byte with its own value, so the list of values shows both the
    // block read and the order of the sends.
    unsigned char nlo[KTI_NONLIN_OPT_BLOCK_SIZE] = {};
    nlo[5] = 55;
    unsigned char y[KTI_YOPT_BLOCK_SIZE] = {};
    y[47] = 47;
    unsigned char nl[KTI_NONLIN_BLOCK_SIZE] = {};
    nl[0] = 7;
    unsigned char opt[KTI_OPTION_BLOCK_SIZE] = {};
    opt[111] = 111;
    SetNonLinOptParas(nlo);
    SetYOptParas(y);
    SetNonLinParas(nl, 2);
    SetNonLinOptionParas(opt, 0);
    EXPECT_EQ(SetAuditFileName("a.aud"), 0);
    EXPECT_EQ(SaveUserFileName("b.ckt"), 0);
    EXPECT_EQ(seen, (std::vector<std::string>{"55", "47", "7", "111", "a.aud", "b.ckt"}));
}

TEST_F(KtiProtocol, StatusTextIsCutTo255) {
    Register();
    // The length that sets off the cut differs from the length it leaves: 300 characters arrive as
    // 255, but 256 arrive whole.
    ToolsSLprintf(std::string(300, 'a').c_str());
    ToolsSLprintf(std::string(256, 'b').c_str());
    ToolsSLprintf("short");
    ASSERT_EQ(rec.got.size(), 3u);
    EXPECT_EQ(rec.got[0].wp, 1127u);
    EXPECT_EQ(rec.got[0].text, std::string(255, 'a'));
    EXPECT_EQ(rec.got[1].text, std::string(256, 'b'));
    EXPECT_EQ(rec.got[2].text, "short");
}

TEST_F(KtiProtocol, LoadCircuitFileLimits) {
    Register();
    plat::ModalRecorder boxes;
    // The slash and 259 letters make 260 characters, the longest name accepted.
    std::string p260 = "/" + std::string(259, 'c');
    EXPECT_EQ(LoadCircuitFile(42, p260.c_str()), 1);
    ASSERT_EQ(rec.got.size(), 1u);
    EXPECT_EQ(rec.got[0].msg, plat::UINT(plat::WM_COPYDATA));
    EXPECT_EQ(rec.got[0].wp, 42u);
    // The recorder joins dwData, cbData and the text: the size is 261 because the terminator is
    // sent too.
    EXPECT_EQ(rec.got[0].text, "1:261:" + p260);
    // One character more is refused, as is null. Each gives a box, and the count of received
    // messages stays at one.
    EXPECT_EQ(LoadCircuitFile(0, (p260 + "x").c_str()), 0);
    EXPECT_EQ(LoadCircuitFile(0, nullptr), 0);
    EXPECT_EQ(rec.got.size(), 1u);
    ASSERT_EQ(boxes.requests.size(), 2u);
    EXPECT_EQ(boxes.requests[0].text, "LoadCircuitFile called with string parameter length > _MAX_PATH");
    EXPECT_EQ(boxes.requests[1].text, "LoadCircuitFile called with NULL string parameter");
}

TEST_F(KtiProtocol, CommandModeAndMainWindowMessages) {
    // With slots 1 and 3 empty both calls answer 0 and send nothing.
    EXPECT_EQ(SendMsgToCmdApp(1228), 0);
    EXPECT_EQ(CleanUpQY70(), 0);
    EXPECT_TRUE(rec.got.empty());
    plat::HWND cmd = MakeWindow(), main = MakeWindow();
    // Slot 0 is left empty here, so no ready notice mixes with the two messages counted below.
    InitializeKTITools(cmd, 3);
    InitializeKTITools(main, 1);
    // Just the low 16 bits go out: 0x11228 arrives as 0x1228. The queue is not run before the
    // check, so the message must be sent directly.
    SendMsgToCmdApp(0x11228);
    CleanUpQY70();
    ASSERT_EQ(rec.got.size(), 2u);
    EXPECT_EQ(rec.got[0].msg, plat::UINT(plat::WM_COMMAND));
    EXPECT_EQ(rec.got[0].wp, 0x1228u);
    EXPECT_EQ(rec.got[0].lp, 0);
    EXPECT_EQ(rec.got[1].wp, 57665u);
}

TEST_F(KtiProtocol, SimulatorProcess) {
    plat::ModalRecorder boxes;
    // Nothing launched: nothing to close, even with a main window registered.
    EXPECT_EQ(CloseSimulator(), 0);
    plat::HWND main = MakeWindow();
    InitializeKTITools(main, 1);
    EXPECT_EQ(CloseSimulator(), 0);
    // An argument text that would make the command line longer than 259 characters.
    EXPECT_EQ(LaunchSimulator(std::string(247, 'x').c_str()), 0);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Create process of simulator failed");

    // The real program would be found in the program's folder first; use a stand-in from PATH.
    if (plat::FileExists(plat::ProgramFolder() + "/brevinor")) GTEST_SKIP() << "a real brevinor is beside the tests";
    std::string bin = root + "/bin";
    ::mkdir(bin.c_str(), 0755);
    std::string out = root + "/args.txt";
    // The script writes each argument followed by a bar, which makes the splitting visible. exec
    // then turns the same process into a sleep, so it is still running when CloseSimulator is
    // called.
    WriteText(bin + "/brevinor", "#!/bin/sh\nprintf '%s|' \"$@\" > '" + out + "'\nexec sleep 30\n");
    ::chmod((bin + "/brevinor").c_str(), 0755);
    // Kept so the last line can put it back. The checks in between are EXPECT, not ASSERT, because
    // an early return would leave the changed PATH to later tests.
    std::string path = ::getenv("PATH") ? ::getenv("PATH") : "";
    ::setenv("PATH", (bin + ":" + path).c_str(), 1);
    EXPECT_EQ(LaunchSimulator(std::string(246, 'y').c_str()), 1);  // exactly 259
    EXPECT_EQ(CloseSimulator(), 1);
    ::unlink(out.c_str());
    // The quotes hold two words together as one argument, and $HOME;x has to arrive literally,
    // which shows that no shell interprets the text. The old output was deleted first so that the
    // wait cannot pick it up.
    EXPECT_EQ(LaunchSimulator("-c \"my script.cmd\" $HOME;x"), 1);
    // The program runs on its own, so its output is polled, for about five seconds at most.
    for (int i = 0; i < 500 && ReadText(out).empty(); ++i) plat::Sleep(10);
    EXPECT_EQ(ReadText(out), "-c|my script.cmd|$HOME;x|");
    EXPECT_EQ(CloseSimulator(), 1);
    EXPECT_EQ(CloseSimulator(), 0);  // released: nothing kept any more
    ::setenv("PATH", path.c_str(), 1);
}

}  // namespace
