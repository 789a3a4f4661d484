/*
 * Checks the editor's built-in and user variables: their defaults, setting, toggling, asking for a
 * value, and expansion inside text. Commands such as cm_set report through hooks, so the fixture
 * collects messages, status panes and change notices and the tests compare them with the exact
 * wording. The built-in table and the user variables are rebuilt for each test, because reading
 * some variables, such as the counters, also changes them.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "cmedit.h"
#include "edhooks.h"
#include "edmem.h"
#include "edutil.h"
#include "cmset.h"
#include "variables.h"

namespace {
class Variables : public ::testing::Test {
protected:
    // The hooks are set after the tables are built, so changed and panes hold what the test itself
    // caused.
    void SetUp() override {
        ed_hooks_reset();
        commands_reset();
        builtins_init();
        user_vars_init();
        ed_hooks().message = [this](const char* t) { out += t; };
        ed_hooks().status = [this](int pane, const char* t) { panes[pane] = t; };
        ed_hooks().variable_changed = [this](const char* n) { changed.push_back(n); };
    }
    void TearDown() override {
        user_vars_free();
        builtins_free();
        commands_reset();
        ed_hooks_reset();
    }
    // The text comes from the editor's allocator and is released with nu_free after being copied.
    // The name must be in the table, as the result of builtin_find is passed on unchecked.
    std::string value(const char* name) {
        char* t = builtin_value_text(builtin_find(name));
        std::string s = t;
        nu_free(t);
        return s;
    }
    // Returns the expanded text and, if asked, the count that expand_variables reports. That count
    // is -1 when the text is malformed.
    std::string expand(const char* text, int* count = nullptr) {
        int n = 0;
        char* t = expand_variables(text, &n, nullptr);
        if (count) *count = n;
        std::string s = t;
        nu_free(t);
        return s;
    }
    std::string out;
    std::map<int, std::string> panes;
    std::vector<std::string> changed;
};
}  // namespace

TEST_F(Variables, TableDefaults) {
    EXPECT_EQ(builtin_count(), 62);
    struct {
        const char* name;
        const char* text;
    } cases[] = {{"align", "NONE"},       {"append", "#"},         {"autotime", "15"},
                 {"basename", ""},        {"zoomin", " 1.5"},      {"onthreshold", "   3"},
                 {"zoomout", " 0.7"},     {"panamount", " 0.5"},   {"justification", "BASELEFT"},
                 {"libpath", "tradfull"}, {"p2pdist", "200"},      {"xnffam", "3"},
                 {"version", "4.0"},      {"ScrollBuffer", "100"}, {"nodebase", "n"},
                 {"propmodel", "MODEL"}};
    for (auto& c : cases) EXPECT_EQ(value(c.name), c.text) << c.name;
    // The stored number and the displayed text need not agree: p2pdist holds 2 and reads "200".
    EXPECT_EQ(ed_vars.p2pdist, 2);
    EXPECT_EQ(ed_vars.gridon, VAR_YES);
    EXPECT_EQ(ed_vars.snapgridsize, 16);
    EXPECT_EQ(builtin_find("scrollbuffer"), nullptr);  // names keep their case
    EXPECT_STREQ(builtin_find("version")->description, nullptr);
    EXPECT_EQ(option_ask_names(101), VAR_YES);
    EXPECT_EQ(option_ask_names(102), VAR_NO);
    EXPECT_EQ(option_ask_names(104), -1);
}

TEST_F(Variables, SetResults) {
    struct {
        const char* line;
        const char* msg;
    } cases[] = {
        {"zoomin 12", "\nValue is out of range. \n\aCommand aborted"},
        {"zoomin big", "\nCan't set variable 'zoomin' because 'big' doesn't seem to be a number\n\aCommand aborted"},
        {"textsize x1", "\nCan't set variable 'textsize' because 'x1' doesn't seem to be a number\n\aCommand aborted"},
        {"gridon maybe", "\nValue is out of range. \n\aCommand aborted"},
        {"version 5", "\nVariable 'version' is read-only\n\aCommand aborted"},
        {"", "\nNo variable name specified\n\aCommand aborted"},
        {"1x 3", "\nIllegal variable name: 1x\n\aCommand aborted"},
        {"gridon yes", ""},
        {"zoomin 2.5", ""},
        {"snapgridsize 256", ""},
        {"downcounter -7", ""},
    };
    for (auto& c : cases) {
        // Messages are appended by the hook, so they are cleared before each row.
        out.clear();
        cm_set(c.line);
        EXPECT_EQ(out, c.msg) << c.line;
    }
    EXPECT_EQ(value("gridon"), "YES");
    EXPECT_FLOAT_EQ(ed_vars.zoomin, 2.5f);
    EXPECT_EQ(ed_vars.snapgridsize, 256);
    EXPECT_EQ(ed_vars.downcounter, -7);
    // An empty value leaves a number alone but empties a text.
    cm_set("zoomin");
    EXPECT_FLOAT_EQ(ed_vars.zoomin, 2.5f);
    cm_set("append");
    EXPECT_STREQ(ed_vars.append, "");
    // The notices came from "zoomin 2.5" and from the empty "zoomin", which counts as a change
    // although the value stays. The two refused lines gave none.
    EXPECT_EQ(std::count(changed.begin(), changed.end(), "zoomin"), 2);
}

TEST_F(Variables, ToggleCyclesChoices) {
    cm_set("propertydisplay OFF");
    std::vector<std::string> seen;
    // Three toggles from OFF go through ON and VALUE and wrap round to OFF, so the order of the
    // choices matters as well as their number.
    for (int i = 0; i < 3; ++i) {
        cm_toggle("propertydisplay");
        seen.push_back(value("propertydisplay"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"ON", "VALUE", "OFF"}));
    EXPECT_EQ(out, "");
    cm_toggle("zoomin");
    EXPECT_EQ(out, "\n\aVariable 'zoomin' cannot be toggled\n\aCommand aborted");
    out.clear();
    cm_toggle("fullname");
    EXPECT_EQ(out, "\nVariable 'fullname' is read-only\n\aCommand aborted");
    out.clear();
    cm_toggle("myvar");
    EXPECT_EQ(out, "\n\aVariable 'myvar' cannot be toggled\n\aCommand aborted");
}

TEST_F(Variables, UserVariables) {
    // An unquoted value ends at the first blank, so "world" is dropped; the quotes in the next
    // command keep both words.
    cm_set("greeting hello world");
    EXPECT_STREQ(user_var_get("greeting"), "hello");
    cm_set("greeting \"hello world\"");
    EXPECT_STREQ(user_var_get("greeting"), "hello world");
    EXPECT_EQ(expand("say $(greeting)!"), "say hello world!");
    // Setting a user variable to nothing removes it, and a removed or unknown name expands to no
    // text.
    cm_set("greeting");
    EXPECT_EQ(user_var_get("greeting"), nullptr);
    EXPECT_EQ(expand("[$(greeting)]"), "[]");
    // A user variable named like a built-in one is never seen.
    user_var_set("gridon", "shadow");
    EXPECT_EQ(expand("$gridon"), "YES");
    EXPECT_EQ(out, "");
}

TEST_F(Variables, Expansion) {
    struct {
        const char* in;
        const char* want;
        int count;
    } cases[] = {
        {"$(gridon)x", "YESx", 1},
        {"$gridon.x", "gridon.x", -1},
        {"cost @$5 and 50% and @%d", "cost $5 and 50% and %d", 0},
        {"end $", "", -1},
        {"$KTPARTBANK/$x $y", "$KTPARTBANK/$x $y", 0},
        {"@$KTPARTBANK $snapgridsize", "$KTPARTBANK 16", 1},
        {"$snapgridsize$visgridsize", "1632", 2},
        {"$(nosuch)-$nosuch", "-", 2},
        {"$gridon)", "gridon)", -1},
    };
    for (auto& c : cases) {
        int n = 99;
        EXPECT_EQ(expand(c.in, &n), c.want) << c.in;
        EXPECT_EQ(n, c.count) << c.in;
    }
    // A counter is read first and stepped afterwards, so two uses in one text give 0 and 1, or 0
    // and -1 when counting down.
    EXPECT_EQ(expand("$upcounter $upcounter"), "0 1");
    EXPECT_EQ(expand("$(downcounter),$downcounter"), "0,-1");
    EXPECT_EQ(expand("$uniqueid"), "0");
    EXPECT_EQ(ed_vars.uniqueid, 1);
    int n = 0;
    char** names = nullptr;
    // With a third argument the names come back as an array that ends in a null pointer. The
    // escaped "@$c" is no variable and is not listed. The caller frees the array and the text
    // separately.
    char* t = expand_variables("$a $(b) @$c", &n, &names);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "a");
    EXPECT_STREQ(names[1], "b");
    EXPECT_EQ(names[2], nullptr);
    free_array(names);
    nu_free(t);
}

TEST_F(Variables, ChangeActions) {
    // The choice is taken as it is, with no error line: each schematic's load sets it.
    cm_set("libchoice FWK");
    EXPECT_EQ(ed_vars.libchoice, 2);
    EXPECT_EQ(out, "");
    cm_set("snapgridsize 8");
    cm_set("align ortho");
    EXPECT_EQ(panes[4], "SGrid:8");
    EXPECT_EQ(panes[5], "ORTH");
    // The visible grid's pane is filled as well, although neither command sets that variable.
    EXPECT_EQ(panes[6], "VGrid:32");
    int restarts = 0;
    ed_hooks().backup_timer_restart = [&] { ++restarts; };
    cm_set("autotime 5");
    cm_set("autotime 61");
    // The refused 61 neither restarts the timer nor replaces the 5.
    EXPECT_EQ(restarts, 1);
    EXPECT_EQ(ed_vars.autotime, 5);
}

TEST_F(Variables, PromptAsksAndSets) {
    struct Ask {
        std::string prompt, def, abort;
        EdTextHook done;
    };
    std::vector<Ask> asks;
    ed_hooks().ask_text = [&](const char* p, const char* d, const char* a, EdTextHook done, EdTextHook) {
        // The question is only stored, so the test can look at it and call done later, as often as
        // it likes, in place of a user.
        asks.push_back({p, d, a, done});
    };
    cm_prompt("snapgridsize");
    ASSERT_EQ(asks.size(), 1u);
    EXPECT_EQ(asks[0].prompt,
              "Snap Grid used to place points (1 <= integer <= 256)\nCurrent value = 16     New value? [%s] ");
    EXPECT_EQ(asks[0].def, "16");
    EXPECT_EQ(asks[0].abort, "\n\aCommand aborted");
    // An answer is cut at the first blank just as in cm_set, so 32 is stored.
    asks[0].done("32 extra");
    EXPECT_EQ(ed_vars.snapgridsize, 32);
    cm_prompt("zoomin");
    EXPECT_EQ(asks[1].def, "");  // real variables offer no default
    cm_prompt("mine \"Your name?\"");
    EXPECT_EQ(asks[2].prompt, "Your name?");
    asks[2].done("Ann Lee");
    EXPECT_STREQ(user_var_get("mine"), "Ann");
    asks[2].done("");
    EXPECT_EQ(user_var_get("mine"), nullptr);
    // A percent sign of a value is shown as it stands.
    user_var_set("pct", "5%d");
    cm_prompt("pct");
    // The prompt serves as a format because of its "%s", so the percent sign of the value is
    // doubled to survive.
    EXPECT_EQ(asks[3].prompt, "pct\nCurrent value = 5%%d     New value? [%s] ");
    out.clear();
    cm_prompt("version");
    // A read-only variable is refused before any question is put, so the number of questions stays
    // at 4.
    EXPECT_EQ(asks.size(), 4u);
    EXPECT_EQ(out, "\nVariable 'version' is read-only\n\aCommand aborted");
}
