// ":analyse": the netlister of the library choice started on the saved schematic, its result
// read from the settings file it writes, and the simulator told or started.
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmload.h"
#include "cmplace.h"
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

// The simulator sends a back-annotated schematic: the back-translator runs on its name, and the
// result it leaves decides whether the schematic is loaded (at the top of the hierarchy).
TEST_F(Analyse, ABackAnnotatedSchematicLoadsAtTheTopOfTheHierarchy) {
    ASSERT_EQ(builtin_set(builtin_find("libchoice"), "KTI"), 0);
    const std::string back = (root / "work" / "back").string();
    const std::string ini = (root / "home" / "durodid4.ini").string();
    // It writes the schematic with one instance, then its result.
    program("yq2sch",
            "printf '[schematic2]\\n[detail]\\n[cell use]\\nuse blk 100 100 100 0 B1\\nxform 0 100 100\\n' > \"" +
                back + ".sch\"; printf '[Netlist]\\nResult=0\\n' > \"" + ini + "\"");
    put(root / "work" / "blk.sch", "[schematic2]\n[detail]\n");
    place("blk", 100, 100, "B9");
    const std::string top = saved_design("top.sch");
    run(":point 100 100;:subedit");
    ASSERT_EQ(hierarchy_depth(), 1) << out;
    ipc_set_link(true, record_poke);
    ipc_set_sync(1);
    out.clear();
    boxes.clear();
    ipc_back_annotate((back + ".ckt").c_str());
    EXPECT_EQ(slurp(root / "yq2sch.args"), "[-h0]\n[" + back + "]\n");
    EXPECT_EQ(boxes, std::vector<std::string>{
                         "The schematic hierarchy has been descended.\nThe Back-annotated schematic will load the "
                         "top level."});
    EXPECT_EQ(hierarchy_depth(), 0);
    EXPECT_EQ(std::string(ed_vars.fullname), back + ".sch");
    EXPECT_NE(find("B1"), nullptr);
    EXPECT_EQ(out.substr(0, 7), "  done.");
    EXPECT_EQ(out.substr(out.size() - 7), "  done.");
    EXPECT_FALSE(ipc_is_back_annotating());
    // A link that is off takes nothing back.
    fs::remove(root / "yq2sch.args");
    ipc_set_sync(0);
    ipc_back_annotate((back + ".ckt").c_str());
    EXPECT_FALSE(fs::exists(root / "yq2sch.args"));
}

TEST_F(Analyse, ABackAnnotationThatFailsSaysWhyAndUnlinks) {
    ASSERT_EQ(builtin_set(builtin_find("libchoice"), "KTI"), 0);
    const std::string ini = (root / "home" / "durodid4.ini").string();
    const struct {
        const char* result;
        const char* told;
    } cases[] = {{"1", "  done.\nNetlist has errors."}, {"2", "  done."}, {nullptr, "  done.\nFailed to netlist."}};
    ipc_set_link(true, record_poke);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result ? c.result : "none");
        program("yq2sch", c.result ? "printf '[Netlist]\\nResult=" + std::string(c.result) + "\\n' > \"" + ini + "\""
                                   : std::string("true"));
        saved_design("top.sch");
        ipc_set_sync(1);
        g_pokes.clear();
        out.clear();
        ipc_back_annotate((root / "work" / "back.ckt").c_str());
        EXPECT_EQ(out, c.told);
        EXPECT_EQ(g_pokes.back(), "YQ65 SYNC_APPLICATION FALSE");
        EXPECT_EQ(std::string(ed_vars.fullname), (root / "work" / "top.sch").string());
    }
}

// A device picked in the device library is placed, and the instance takes the device's model,
// file, name and layout; the question for properties is asked only afterwards, as set.
TEST_F(Analyse, APickedDeviceLandsWithItsLibraryProperties) {
    const struct {
        const char* text;
        std::vector<std::string> props;
        int x;
    } cases[] = {
        {"\"C:\\LINEAR\\amps.lib\" blk M1 \"PKG8\"",
         {"File:\"C:\\LINEAR\\amps.lib\"", "Mod:M1", "Name:_lib", "layout:PKG8"},
         120},
        {"\"/lib/dev+s/amp.dev\" blk AMP2", {"Device:AMP2", "File:\"/lib/dev+s/amp.dev\""}, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        run(":empty");
        ed_vars.readproperties = VAR_YES;
        set_device_info(c.text);
        // Dropped where the user clicks; no properties are asked for meanwhile.
        ASSERT_TRUE(placement_active());
        click(c.x, 80);
        run_continuations();
        ASSERT_NE(ed_design.objects, nullptr);
        // Without a project the instance is numbered by the editor's own counter.
        std::vector<std::string> props;
        for (const PropertyRecord* p = ed_design.objects->props; p; p = p->next) {
            std::string value = p->value ? p->value : "";
            if (value == "_lib" + std::to_string(ed_vars.uniqueid)) value = "_lib";
            props.push_back(std::string(p->name) + ":" + value);
        }
        std::sort(props.begin(), props.end());
        EXPECT_EQ(props, c.props) << out;
        EXPECT_EQ(ed_vars.readproperties, VAR_YES);
    }
    out.clear();
    set_device_info("\"C:\\lib\\a.lib\" onlyname");
    EXPECT_EQ(out, "\nERROR: incorrect device information");
    EXPECT_FALSE(placement_active());
}

}  // namespace
