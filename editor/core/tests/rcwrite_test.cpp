// Settings made permanent: ":writerc" in the start-up command file and ":writepath" in
// "cad.rc", each read back the way the next start-up reads it.
#include <sys/stat.h>

#include "cmload.h"
#include "cmrc.h"
#include "editing_fixture.h"

namespace {

class RcWrite : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        ASSERT_EQ(builtin_set(builtin_find("controldir"), "CURRENT"), 0);
    }
    void TearDown() override {
        set_startup_command_file(nullptr);
        set_options_file(nullptr);
        Editing::TearDown();
    }
};

}  // namespace

TEST_F(RcWrite, WritercReplacesOnlyTheVariablesOwnLineAndIsReadBack) {
    const fs::path home_rc = root / "home" / "durodid.rc";
    put(home_rc, ":set gridsize 8\n:set visgridsize 4\n\n:echo kept\n:set visgridsizes 2\n");
    run(":source " + home_rc.string());
    run(":writerc visgridsize 32");
    const std::string expected = ":set gridsize 8\n\n:echo kept\n:set visgridsizes 2\n:set visgridsize 32\n";
    EXPECT_EQ(slurp(root / "work" / "durodid.rc"), expected);
    // The file the start-up read gets the change too, so the next start-up reads it.
    EXPECT_EQ(slurp(home_rc), expected);
    EXPECT_EQ(fs::path(startup_command_file()).filename(), "durodid.rc");
    EXPECT_TRUE(boxes.empty()) << boxes[0];
    ASSERT_EQ(builtin_set(builtin_find("visgridsize"), "16"), 0);
    run(":source durodid.rc");
    EXPECT_EQ(ed_vars.visgridsize, 32);
    // Written again, the file it wrote is now the one it copies.
    run(":writerc visgridsize 48;:writerc textsize");
    EXPECT_EQ(slurp(root / "work" / "durodid.rc"),
              ":set gridsize 8\n\n:echo kept\n:set visgridsizes 2\n:set visgridsize 48\n:set textsize \n");
}

TEST_F(RcWrite, WritercRefusesAReadOnlyFileAndNamesAnUnreadableOne) {
    const fs::path here = root / "work" / "durodid.rc";
    put(here, ":set textsize 50\n");
    ::chmod(here.c_str(), 0444);
    run(":writerc textsize 80");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], here.string() + " : Doesn't have write permission, so change not saved.");
    EXPECT_EQ(slurp(here), ":set textsize 50\n");
    ::chmod(here.c_str(), 0644);
    boxes.clear();
    set_startup_command_file((root / "gone.rc").c_str());
    run(":writerc textsize 80");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("Couldn't open `" + (root / "gone.rc").string() + "' : ", 0), 0u) << boxes[0];
    EXPECT_EQ(slurp(here), ":set textsize 80\n");
}

TEST_F(RcWrite, WritepathWritesTheListForEveryProgramAndKeepsTheOtherEntries) {
    const fs::path old = root / "home" / "cad.rc";
    put(old, "other -w 9@\n -x\n\nsch2yq -p nowhere\ndurodid -p a+b -k .+~\n");
    set_options_file(old.c_str());
    run(":writepath path .+~/lib");
    std::string expected = "other -w 9@\n -x\n\n";
    for (const char* program : RC_PATH_PROGRAMS)
        expected +=
            std::string(program) + " -p .+@\n~/lib" + (std::string(program) == "durodid" ? " -k .+~" : "") + "\n\n";
    EXPECT_EQ(slurp(root / "work" / "cad.rc"), expected);
    // The start-up's options reader takes the list back whole, with the options kept beside it.
    ASSERT_EQ(path_set_rc_path("."), nullptr);
    int n = 0;
    char** words = nullptr;
    char* full = nullptr;
    ASSERT_EQ(path_read_rc_options("durodid", &n, &words, &full), nullptr);
    std::vector<std::string> got(words, words + n);
    nu_free(words);
    nu_free(full);
    EXPECT_EQ(got, (std::vector<std::string>{"durodid", "-p", ".+~/lib", "-k", ".+~"}));
    run(":writepath nothing;:writepath path");
    EXPECT_EQ(slurp(root / "work" / "cad.rc"), expected);
}
