// ":analyse": the netlister of the library choice started on the saved schematic, its result
// read from the settings file it writes, and the simulator told or started.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "cmload.h"
#include "editing_fixture.h"
#include "ipc.h"
#include "plat/profile.h"
#include "plat/registry.h"

namespace {

std::vector<std::string> g_pokes;

int record_poke(const char* service, const char* command, const char* argument) {
    g_pokes.push_back(std::string(service) + " " + command + " " + argument);
    return 0;
}

class Analyse : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        ipc_reset();
        g_pokes.clear();
        plat::HKEY key = nullptr;
        ASSERT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories", 0,
                                       nullptr, 0, plat::KEY_WRITE, nullptr, &key, nullptr),
                  plat::ERROR_SUCCESS);
        const std::string home = (root / "home").string();
        ASSERT_EQ(plat::RegSetValueEx(key, "Home Dir", 0, plat::REG_SZ,
                                      reinterpret_cast<const plat::BYTE*>(home.c_str()), plat::DWORD(home.size() + 1)),
                  plat::ERROR_SUCCESS);
        plat::RegCloseKey(key);
        old_path_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        ::setenv("PATH", ((root / "bin").string() + ":" + old_path_).c_str(), 1);
        ed_vars.fullname = nullptr;
    }
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        ipc_reset();
        Editing::TearDown();
    }
    // A stand-in program on the path: it writes down its arguments (the file whole once there),
    // then runs `then`.
    void program(const std::string& name, const std::string& then) {
        const fs::path p = root / "bin" / name;
        const std::string args = (root / (name + ".args")).string();
        put(p, "#!/bin/sh\nfor a in \"$@\"; do echo \"[$a]\"; done > \"" + args + ".tmp\"\nmv \"" + args + ".tmp\" \"" +
                   args + "\"\n" + then + "\n");
        ::chmod(p.c_str(), 0755);
    }
    // A netlister that answers with a result (none: it ends without one).
    void netlister(const std::string& name, const char* result) {
        const std::string ini = (root / "home" / "durodid4.ini").string();
        program(name, result ? "printf '[Netlist]\\nResult=" + std::string(result) + "\\n' > \"" + ini + "\"" : "true");
    }
    std::string saved_design(const std::string& name) {
        const std::string path = (root / "work" / name).string();
        set_design_name(path.c_str());
        ed_design.modified = 0;
        return path;
    }
    std::string old_path_;
};

TEST_F(Analyse, WithoutALibraryChoiceNothingStarts) {
    netlister("sch2yq", "0");
    saved_design("top.sch");
    ed_vars.libchoice = 7;  // no word of its choices
    run(":analyse");
    EXPECT_EQ(out, "\nFailed to analyse, environment incorrect");
    EXPECT_FALSE(fs::exists(root / "sch2yq.args"));
}

TEST_F(Analyse, TheNetlisterGetsTheWindowItsOptionsAndTheSchematicWhole) {
    netlister("sch2hxpi", "0");
    ASSERT_EQ(builtin_set(builtin_find("libchoice"), "HXP"), 0);
    out.clear();  // the variable says the editor has no library choice of its own
    const std::string path = saved_design("with blank.sch");
    ipc_set_link(true, record_poke);
    run(":analyse");
    EXPECT_EQ(slurp(root / "sch2hxpi.args"), "[-h0]\n[-QPSPICE,HXSPICE]\n[" + path + "]\n");
    // No simulator runs and none is set up to start: told at once.
    EXPECT_EQ(out, "\nNetlisting... \nError: Failed to spawn application");
    EXPECT_EQ(ipc_get_sync(), 0);
}

TEST_F(Analyse, EveryResultIsTold) {
    ASSERT_EQ(builtin_set(builtin_find("libchoice"), "HXP"), 0);
    out.clear();  // the variable says the editor has no library choice of its own
    saved_design("top.sch");
    const struct {
        const char* result;
        const char* told;
    } cases[] = {
        {"1", "\nNetlisting... \nNetlist has errors."},
        {"2", "\nNetlisting... \nThe netlister could not run."},
        {nullptr, "\nNetlisting... \nFailed to netlist."},  // it ended without a result: no waiting
    };
    for (const auto& c : cases) {
        netlister("sch2hxpi", c.result);
        out.clear();
        run(":analyse");
        EXPECT_EQ(out, c.told) << (c.result ? c.result : "none");
    }
}

TEST_F(Analyse, AStartedSimulatorLoadsTheNetlistWhenItsServiceComes) {
    netlister("sch2hxpi", "0");
    program("haldrix-app", "true");
    ASSERT_TRUE(plat::WritePrivateProfileString("Haldrix", "Path", "haldrix-app", "brevinor.ini"));
    ASSERT_EQ(builtin_set(builtin_find("libchoice"), "HXP"), 0);
    out.clear();  // the variable says the editor has no library choice of its own
    saved_design("top.sch");
    ipc_set_link(true, record_poke);
    run(":analyse");
    EXPECT_EQ(out, "\nNetlisting...   done.");
    for (int i = 0; i < 100 && !fs::exists(root / "haldrix-app.args"); ++i) plat::Sleep(50);
    EXPECT_EQ(slurp(root / "haldrix-app.args"), "[" + (root / "work" / "top.cir").string() + "]\n");
    g_pokes.clear();
    ipc_service_registered("OTHER");  // not the simulator started: the wait ends
    ipc_service_registered("HX10");
    EXPECT_TRUE(g_pokes.empty());
    fs::remove(root / "haldrix-app.args");
    run(":analyse");
    g_pokes.clear();
    ipc_service_registered("hx10");
    EXPECT_EQ(g_pokes, (std::vector<std::string>{"HX10 SYNC_APPLICATION TRUE",
                                                 "HX10 LOAD_SCHEMATIC_FILE " + (root / "work" / "top.cir").string()}));
    EXPECT_EQ(ipc_get_sync(), 1);
    for (int i = 0; i < 100 && !fs::exists(root / "haldrix-app.args"); ++i) plat::Sleep(50);
}

TEST_F(Analyse, AnUnsavedOrChangedSchematicIsNotNetlisted) {
    netlister("sch2hxpi", "0");
    ASSERT_EQ(builtin_set(builtin_find("libchoice"), "HXP"), 0);
    out.clear();  // the variable says the editor has no library choice of its own
    run(":analyse");
    EXPECT_EQ(boxes, std::vector<std::string>{"Schematic not saved"});
    saved_design("top.sch");
    ed_design.modified = 1;
    boxes.clear();
    box_answers = {ED_ID_NO};
    run(":analyse");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("This schematic has changed."), std::string::npos);
    EXPECT_EQ(out, "\n\aCommand aborted");
    EXPECT_FALSE(fs::exists(root / "sch2hxpi.args"));
}

TEST_F(Analyse, TheBusyCountStaysAtZeroWhenTheLinkIsDroppedAgain) {
    ipc_set_sync(1);
    ipc_set_sync(0);  // releases a busy level that was never taken
    ipc_set_sync(1);
    ipc_set_sync(0);
    EXPECT_FALSE(ipc_is_busy());
    ipc_set_busy(1);
    EXPECT_TRUE(ipc_is_busy());
    ipc_set_busy(0);
    EXPECT_FALSE(ipc_is_busy());
    EXPECT_FALSE(menu_locked());
}

}  // namespace
