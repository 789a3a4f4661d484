// The shell's routines that need no windows: command-line words, the file-name check, the
// process marker, the Template List store, the home-directory setup and the session file.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <filesystem>

#include "faults.h"
#include "homedir.h"
#include "plat/msgbox.h"
#include "plat/process.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "shellhooks.h"
#include "shellutil.h"
#include "templist.h"
#include "testenv.h"

using namespace shell;
using shelltest::TestEnv;
namespace fs = std::filesystem;

// HasSwitch must match a whole word and ignore letter case: "-C run.cmd" holds the switch c, while
// the "-c" inside "my-circuits" and the "-B" inside "top-Board" are just parts of a path. The
// switch may stand after other words, as in "x.sch -b".
TEST(CommandLineWords, SwitchesCountOnlyAsWords) {
    struct Case {
        const char* line;
        char letter;
        bool found;
    } cases[] = {
        {"-c run.cmd", 'c', true},
        {"-C run.cmd", 'c', true},
        {"x.sch -b", 'b', true},
        {"/home/me/my-circuits/amp.sch", 'c', false},
        {"/data/top-Board/amp.sch", 'b', false},
        {"-P dir -c a b", 'c', true},
        {"", 'c', false},
    };
    for (const Case& c : cases) EXPECT_EQ(HasSwitch(c.line, c.letter), c.found) << c.line;
}

// With 0 as the second argument a line without a switch yields Nothing, even when a folder name
// contains "-c" or "-b". With 1 a plain file name yields StartEmpty.
TEST(CommandLineWords, CommandModeDecision) {
    using K = CommandModeDecision::Kind;
    EXPECT_EQ(DecideCommandMode("-c a.cmd", 0).kind, K::RunScripts);
    EXPECT_EQ(DecideCommandMode("-b", 0).kind, K::StartEmpty);
    EXPECT_EQ(DecideCommandMode("amp.sch", 1).kind, K::StartEmpty);
    EXPECT_EQ(DecideCommandMode("my-circuits/amp.sch", 0).kind, K::Nothing);
    EXPECT_EQ(DecideCommandMode("my-boards/amp.sch", 0).kind, K::Nothing);
}

// A null name fails and an empty one passes, both without a message. The recorder collects the
// message boxes the check asks for, so an empty list after the first three calls proves they
// stayed silent.
TEST(FileNameCheck, RejectsTheListedCharacters) {
    plat::ModalRecorder rec;
    EXPECT_EQ(IsValidFileName(nullptr), 0);
    EXPECT_EQ(IsValidFileName(""), 1);
    EXPECT_EQ(IsValidFileName("amp_2"), 1);
    EXPECT_TRUE(rec.requests.empty());
    for (const char* bad : {"a.b", "a b", "...", "a+b", "a#b", "a@b", "a\\b", "a/b", "a\"b"}) {
        rec.requests.clear();
        EXPECT_EQ(IsValidFileName(bad), 0) << bad;
        ASSERT_EQ(rec.requests.size(), 1u);
        EXPECT_EQ(rec.requests[0].caption, "Brevinor");
        EXPECT_NE(rec.requests[0].text.find("is not valid filename."), std::string::npos);
    }
    rec.requests.clear();
    // The 261 characters are all allowed ones, so the length alone makes this name fail, with a
    // message of its own.
    EXPECT_EQ(IsValidFileName(std::string(261, 'a').c_str()), 0);
    ASSERT_EQ(rec.requests.size(), 1u);
    EXPECT_NE(rec.requests[0].text.find("This filename has too many characters."), std::string::npos);
}

TEST(ProcessMarker, OnlyALiveInstanceRefuses) {
    const int self = plat::GetCurrentProcessId();
    EXPECT_EQ(JudgeMarker(self, self), MarkerVerdict::Allowed);
    EXPECT_EQ(JudgeMarker(0, self), MarkerVerdict::TakeOver);
    // A process that has ended.
    plat::ProcessInfo p;
    ASSERT_TRUE(plat::StartProcess({"/bin/true"}, &p));
    int code = 0;
    ASSERT_TRUE(plat::WaitForProcess(p, 5000, &code));
    // The id is copied out first, since CloseProcess receives the structure by pointer and may
    // change it.
    const int gone = p.pid;
    plat::CloseProcess(&p);
    EXPECT_EQ(JudgeMarker(gone, self), MarkerVerdict::TakeOver);
    // A live process of another program reusing a recorded id.
    plat::ProcessInfo other;
    ASSERT_TRUE(plat::StartProcess({"/bin/sleep", "5"}, &other));
    EXPECT_EQ(JudgeMarker(other.pid, self), MarkerVerdict::TakeOver);
    plat::TerminateProcess(other, 0);
    EXPECT_TRUE(plat::WaitForProcess(other, 5000, &code));
    plat::CloseProcess(&other);
}

// The default TestEnv copies the built machine.reg, which puts the store in registry mode. Fields
// are split at commas and counted from 0: in "Text,t,Text,Text (*.txt),.txt,t,t,Text.DLL,,EOP"
// field 4 is ".txt", field 7 is "Text.DLL" and field 9 is "EOP".
TEST(TemplateListStore, InstalledRegistryEntries) {
    TestEnv env;
    CTemplateList store(env.path("home/brevinor.ini"), "brevinor");
    ASSERT_TRUE(store.RegistryMode());
    store.ReadList();
    ParsedTemplateList parsed = ParseTemplateList(store);
    ASSERT_EQ(parsed.items.size(), 4u);
    EXPECT_EQ(TemplateField(parsed.items[0].text, 4), ".ssp");
    EXPECT_EQ(TemplateField(parsed.items[0].text, 7), "Project.DLL");
    EXPECT_EQ(TemplateField(parsed.items[0].text, 9), "EOP");
    // Roles are positions in items, counted from 0: 3 is the fourth entry, and -1 means that no
    // entry holds the role.
    EXPECT_EQ(parsed.sim1, 3);
    EXPECT_EQ(parsed.sim2, -1);
    EXPECT_EQ(parsed.project, 0);
    // The installed entries meet the installation check once the profile is set up.
    const std::string ini = env.path("home/brevinor.ini");
    EXPECT_TRUE(WriteProfileText(ini, "Project", "ShowYQ", "0"));
    EXPECT_TRUE(WriteProfileText(ini, "Brevinor", "WorkPath", env.path("home")));
    EXPECT_TRUE(InstallationCheck(store, ini));
    std::string sims;
    EXPECT_EQ(ReadSimulatorList(sims, &store), 1);
    EXPECT_EQ(sims, "Marrowel");
}

TEST(TemplateListStore, ProfileModeReadsAllEightAndItsSimulators) {
    TestEnv env(false);
    std::string ini;
    for (int i = 1; i <= 8; ++i)
        ini += "Template" + std::to_string(i) + "=T" + std::to_string(i) + ",d,n,F (*.x" + std::to_string(i) + "),.x" +
               std::to_string(i) + ",id,name,Lib.DLL,,EOP\n";
    env.writeFile("home/brevinor.ini", "[Template List]\n" + ini + "Simulator=T2,T5,T7\nTextFiles=T8\n");
    CTemplateList store(env.path("home/brevinor.ini"), "brevinor");
    EXPECT_FALSE(store.RegistryMode());
    store.ReadList();
    ParsedTemplateList parsed = ParseTemplateList(store);
    ASSERT_EQ(parsed.items.size(), 8u);
    // The first two names, T2 and T5, stand at positions 1 and 4. T7 fills neither field, yet
    // ReadSimulatorList below still returns it, so its count is 3.
    EXPECT_EQ(parsed.sim1, 1);
    EXPECT_EQ(parsed.sim2, 4);
    EXPECT_EQ(parsed.textFiles, 7);
    // The fixed machine key is absent; the names come from the store.
    std::string sims;
    EXPECT_EQ(ReadSimulatorList(sims, &store), 3);
    EXPECT_EQ(sims, "T2,T5,T7");
}

// Both places define a first template. The one in the ini file must not show, so entry 0 begins
// with "Project," and not with "Other,".
TEST(TemplateListStore, RegistryEntryHidesTheProfileOnes) {
    TestEnv env;
    env.writeFile("home/brevinor.ini", "[Template List]\nTemplate1=Other,o,o,O (*.o),.o,o,o,O.DLL,,EOP\n");
    CTemplateList store(env.path("home/brevinor.ini"), "brevinor");
    store.ReadList();
    EXPECT_EQ(store.Entry(0).substr(0, 8), "Project,");
}

// Template2 is missing and the gap closes: Template1, Template3 and Template4 become positions 0,
// 1 and 2. A leading star keeps an entry out of the list and makes it the hidden project.
// TextFiles=text finds the entry named Text, so letter case does not matter there.
TEST(TemplateListStore, RolesAndCuts) {
    TestEnv env(false);
    // The fields before the run of r take 43 characters, so the entry is 43 + 300 + 4 = 347 long.
    // The cut to 256 leaves 213 of the r's and drops ",EOP", which is why field 9 comes back empty
    // below.
    const std::string longEntry = "Text,t,Text,Text (*.txt),.txt,t,t,Text.DLL," + std::string(300, 'r') + ",EOP";
    env.writeFile("home/brevinor.ini",
                  "[Template List]\n"
                  "Template1=*Project,p,,P (*.ssp),.ssp,p,p,Project.DLL,,EOP\n"
                  "Template3=Project,p,Project,P (*.ssp),.ssp,p,p,Project.DLL,,EOP\n"
                  "Template4=" +
                      longEntry + "\nTextFiles=text\n");
    CTemplateList store(env.path("home/brevinor.ini"), "brevinor");
    store.ReadList();
    ParsedTemplateList parsed = ParseTemplateList(store);
    ASSERT_EQ(parsed.items.size(), 3u);
    EXPECT_EQ(parsed.hiddenProject, 0);
    EXPECT_FALSE(parsed.items[0].inList);
    EXPECT_EQ(parsed.project, 1);  // the later entry keeps the role
    EXPECT_EQ(parsed.textFiles, 2);
    EXPECT_EQ(parsed.items[2].text.size(), 256u);
    EXPECT_EQ(TemplateField(parsed.items[2].text, 9), "");
}

// The check needs both ShowYQ and WorkPath besides the template. It sees a new value without
// another ReadList, so these settings have to be read from the ini file at the time of the check.
TEST(TemplateListStore, InstallationCheck) {
    TestEnv env(false);
    const std::string ini = env.path("home/brevinor.ini");
    env.writeFile("home/brevinor.ini", "[Template List]\nTemplate1=Project,p,p,P,.ssp,p,p,Project.DLL,,EOP\n");
    CTemplateList store(ini, "brevinor");
    store.ReadList();
    EXPECT_FALSE(InstallationCheck(store, ini));  // no ShowYQ, no WorkPath
    EXPECT_TRUE(WriteProfileText(ini, "Project", "ShowYQ", "0"));
    EXPECT_FALSE(InstallationCheck(store, ini));
    EXPECT_TRUE(WriteProfileText(ini, "Brevinor", "WorkPath", "/w"));
    EXPECT_TRUE(InstallationCheck(store, ini));
}

class HomeDir : public ::testing::Test {
protected:
    // Declared before home, whose initial value calls env.path; members are built in this order.
    TestEnv env;
    plat::ModalRecorder boxes;
    std::string home = env.path("home/brvhome");
    void SetUp() override {
        // The asker writes its answer into d and returns true for OK or false for cancel. The
        // trailing slash lets the tests see that set-up drops it.
        SetHomeDirAsker([this](std::string& d) {
            d = home + "/";
            return true;
        });
    }
    // The asker is kept outside the fixture and its lambda holds this, so it has to go before the
    // fixture does.
    void TearDown() override { SetHomeDirAsker(nullptr); }
};

TEST_F(HomeDir, FirstStartFillsTheDirectory) {
    std::string profile;
    ASSERT_EQ(SetupHomeDirectory("brevinor", &profile), 1);
    EXPECT_EQ(profile, home + "/brevinor.ini");
    EXPECT_EQ(ReadHomeDir(), home);  // trailing separator dropped
    for (const char* f : {"brevinor.ini", "brvt85.ini", "cad.rc", "durodid.rc", "durodid.col", "zozuv.rc", "zozuv.col"})
        EXPECT_TRUE(fs::exists(home + "/" + f)) << f;
    EXPECT_EQ(ProfileText(profile, "Brevinor", "WorkPath"), home);
    EXPECT_EQ(ProfileText(profile, "Brevinor", "~"), home);
    const InstallPaths ip = GetInstallPaths();
    EXPECT_EQ(ProfileText(profile, "YQENV", "KTENV"), ip.root + "support");
    EXPECT_EQ(ProfileText(profile, "YQENV", "KTERRMSGDIR"), ip.root + "support/messages");
    EXPECT_EQ(ProfileText(home + "/brvt85.ini", "VNASettings", "DataFile"), ip.root + "support/kvd/text");
    EXPECT_EQ(ProfileInt(profile, "Project", "ShowYQ", -1), 0);
    EXPECT_TRUE(boxes.requests.empty());
}

// An existing file keeps its text, but an existing profile is still updated key by key. WorkPath
// belongs to the user and stays, while KTERRMSGDIR must follow the installation, so /moved/away is
// replaced.
TEST_F(HomeDir, UserFilesAreNeverOverwritten) {
    fs::create_directories(home);
    env.writeFile("home/brvhome/cad.rc", "mine\n");
    env.writeFile("home/brvhome/brevinor.ini", "[Brevinor]\nWorkPath=/my/work\n[YQENV]\nKTERRMSGDIR=/moved/away\n");
    std::string profile;
    ASSERT_EQ(SetupHomeDirectory("brevinor", &profile), 1);
    EXPECT_EQ(env.readFile("home/brvhome/cad.rc"), "mine\n");
    // The installation moved: its paths are written again, the work path stays.
    EXPECT_EQ(ProfileText(profile, "Brevinor", "WorkPath"), "/my/work");
    EXPECT_EQ(ProfileText(profile, "YQENV", "KTERRMSGDIR"), GetInstallPaths().root + "support/messages");
}

// Set-up returns 0 in three cases: the user cancels, the answer names a plain file, or a folder
// occupies the profile's name. A null profile pointer is accepted in each.
TEST_F(HomeDir, CancelAndBadDirectoriesEndStartUp) {
    SetHomeDirAsker([](std::string&) { return false; });
    EXPECT_EQ(SetupHomeDirectory("brevinor", nullptr), 0);
    EXPECT_TRUE(ReadHomeDir().empty());

    env.writeFile("home/plainfile", "x");
    SetHomeDirAsker([this](std::string& d) {
        d = env.path("home/plainfile");
        return true;
    });
    EXPECT_EQ(SetupHomeDirectory("brevinor", nullptr), 0);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, env.path("home/plainfile") + " is not a directory name.");
    EXPECT_TRUE(ReadHomeDir().empty());  // forgotten, so the next start asks again

    boxes.requests.clear();
    // This also creates the home folder, so the answer itself is good and just the profile's place
    // is taken.
    fs::create_directories(home + "/brevinor.ini");
    SetHomeDirAsker([this](std::string& d) {
        d = home;
        return true;
    });
    EXPECT_EQ(SetupHomeDirectory("brevinor", nullptr), 0);
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, home + "/brevinor.ini is a directory name.\nInitialization failed.");
}

TEST_F(HomeDir, AHomeThatCannotBeRememberedIsSaid) {
    // The user's registry lies under a plain file, so the chosen folder cannot be kept there.
    env.writeFile("home/plainfile", "x");
    plat::SetRegistryFiles(plat::MachineRegistryFile(), env.path("home/plainfile/user.reg"));
    std::string profile;
    EXPECT_EQ(SetupHomeDirectory("brevinor", &profile), 1);  // this run goes on with the folder
    EXPECT_EQ(profile, home + "/brevinor.ini");
    ASSERT_EQ(boxes.requests.size(), 1u);
    EXPECT_EQ(boxes.requests[0].text, "Failed to remember the home directory:\n" + home);
}

// A forced write builds the session file in the work folder and hands back its path. It also
// stores the work path again with a trailing slash, though set-up stored it without one.
TEST_F(HomeDir, SessionProjectFile) {
    std::string profile;
    ASSERT_EQ(SetupHomeDirectory("brevinor", &profile), 1);
    std::string path;
    ASSERT_EQ(WriteSessionProject(profile, path, true), 1);
    EXPECT_EQ(path, home + "/%session.ssp");
    const std::string text = env.readFile("home/brvhome/%session.ssp");
    // 53 is the length of the expected start: 10 + 19 + 19 for the first three lines and 5 for
    // "Simul".
    EXPECT_EQ(text.substr(0, 53), "[Project]\nProjectID=%session\nTopLevelSchematic=\nSimul");
    EXPECT_NE(text.find("Location=" + home + "/\n"), std::string::npos);
    EXPECT_NE(text.find("\nRelativePath=\nProjectVersion=40\n \n[Session]\n \n[Extra]\n \n"), std::string::npos);
    EXPECT_EQ(ProfileText(profile, "Brevinor", "WorkPath"), home + "/");

    // The owner without USER in the environment: the account's name.
    const std::string user = std::getenv("USER") ? std::getenv("USER") : "";
    unsetenv("USER");
    ASSERT_EQ(WriteSessionProject(profile, path, true), 1);
    if (!user.empty()) setenv("USER", user.c_str(), 1);
    const passwd* pw = getpwuid(getuid());
    ASSERT_TRUE(pw);
    EXPECT_NE(env.readFile("home/brvhome/%session.ssp").find(std::string("\nOwner=") + pw->pw_name + "\n"),
              std::string::npos);

    // Kept when not forced.
    env.writeFile("home/brvhome/%session.ssp", "kept");
    ASSERT_EQ(WriteSessionProject(profile, path, false), 1);
    EXPECT_EQ(env.readFile("home/brvhome/%session.ssp"), "kept");
}

// A work path that names no folder: the session file goes to the user's own home folder, the
// setting stays as the user made it, and a link planted in the shared temporary folder under the
// old fixed name is never followed.
TEST_F(HomeDir, SessionProjectWithoutItsWorkFolder) {
    std::string profile;
    ASSERT_EQ(SetupHomeDirectory("brevinor", &profile), 1);
    fs::create_directories(env.path("tmp"));
    // This file plays two parts: the target of the planted link, where a followed link would show
    // as changed text, and in the second pass a work path that is no folder.
    env.writeFile("victim.txt", "precious\n");
    fs::create_symlink(env.path("victim.txt"), env.path("tmp") + "/%session.ssp");
    for (const std::string& work : {env.path("nowhere"), env.path("victim.txt")}) {
        SCOPED_TRACE(work);
        EXPECT_TRUE(WriteProfileText(profile, "Brevinor", "WorkPath", work));
        std::string path;
        ASSERT_EQ(WriteSessionProject(profile, path, true), 1);
        EXPECT_EQ(path, home + "/%session.ssp");
        EXPECT_NE(env.readFile("home/brvhome/%session.ssp").find("Location=" + home + "/\n"), std::string::npos);
        EXPECT_EQ(ProfileText(profile, "Brevinor", "WorkPath"), work);
        EXPECT_EQ(env.readFile("victim.txt"), "precious\n");
    }
}

// A write that fails must leave the earlier session text whole, whether the process is killed, the
// file hits a size limit or the device is full. Once space returns, the same call succeeds.
TEST_F(HomeDir, SessionFileSurvivesAKillASizeLimitAndAFullDevice) {
    std::string profile;
    ASSERT_EQ(SetupHomeDirectory("brevinor", &profile), 1);
    brvtest::FullFolder dev(256);
    EXPECT_TRUE(WriteProfileText(profile, "Brevinor", "WorkPath", dev.path()));
    const std::string file = dev.file("%session.ssp");
    brvtest::WriteAll(file, "[Project]\nearlier\n");
    std::string status;
    // The sink writes into the local status, so it is taken off at the end, before status goes out
    // of scope.
    SetStatusSink([&](const std::string& t) { status = t; });
    auto write = [&] {
        std::string path;
        return WriteSessionProject(profile, path, true);
    };
    EXPECT_TRUE(brvtest::KilledMidWrite(write, 0));
    EXPECT_EQ(brvtest::ReadAll(file), "[Project]\nearlier\n");
    // The session text is longer than the limit of 16, as its first 53 characters alone show, so
    // the write has to fail. The callback answers 7 when the write returned 0 and the status names
    // the cause, otherwise 0.
    EXPECT_EQ(brvtest::UnderSizeLimit(
                  16, [&] { return write() == 0 && status.find("File too large") != std::string::npos ? 7 : 0; }),
              7);
    EXPECT_EQ(brvtest::ReadAll(file), "[Project]\nearlier\n");
    dev.Fill();
    EXPECT_EQ(write(), 0);
    EXPECT_NE(status.find("No space left on device"), std::string::npos) << status;
    EXPECT_EQ(brvtest::ReadAll(file), "[Project]\nearlier\n");
    dev.Free();
    EXPECT_EQ(write(), 1);
    // Counted after the killed and the failed writes as well as the good one, so no temporary file
    // of theirs may remain by now.
    EXPECT_EQ(brvtest::CountTemporaries(dev.path()), 0);
    SetStatusSink(nullptr);
}

// The last part of the path must be exactly the session name, in either letter case and after a
// slash or a backslash. "old%session.ssp" and "%session.ssp.bak" add to the name, and in the last
// case it is a folder.
TEST(SessionPath, OnlyTheSessionFileNameCounts) {
    struct Case {
        const char* path;
        bool session;
    } cases[] = {
        {"/w/%session.ssp", true},     {"/w/%SESSION.SSP", true},      {"C:\\w\\%session.ssp", true},
        {"/w/old%session.ssp", false}, {"/w/%session.ssp.bak", false}, {"/w/%session.ssp/real.ssp", false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSessionProjectPath(c.path), c.session) << c.path;
}
