/*
 * Gives a test a freshly started editor and the means to drive it and look inside. SetUp points
 * the environment, registry and settings at a scratch folder before the editor starts, then
 * installs hooks that record output and supply answers. Tests send command lines with run or at,
 * and read the result from the item chains or from the text the store would be saved as. The
 * design, hooks and working directory are shared by the whole process, so TearDown has to put
 * things back before the next test.
 */
#pragma once
// The symbol editor's core started as the plug-in starts it, in a private home with its own
// settings file, symbol path and backup folder; the messages it writes, the boxes it shows
// (answered from a list) and the lines it asks for (answered from a list) are kept.
#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cmedit.h"
#include "cmload.h"
#include "edctx.h"
#include "edhooks.h"
#include "edpath.h"
#include "edstart.h"
#include "plat/app.h"
#include "plat/msgbox.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "symcmd.h"
#include "symstore.h"
#include "symvars.h"
#include "symwrite.h"
#include "undodb.h"
#include "variables.h"
#include "wrsch.h"

namespace symtest {

namespace fs = std::filesystem;

class SymbolEditor : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes running side by side out of each
        // other's folders; a leftover of the same name is removed first.
        root = fs::temp_directory_path() / ("edsymbol_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        for (const char* d : {"cfg", "home", "work"}) fs::create_directories(root / d);
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("BREVINOR_CONFIG_HOME", (root / "cfg").c_str(), 1);
        plat::SetRegistryFiles((root / "machine.reg").string(), (root / "cfg" / "user.reg").string());
        old_cwd = fs::current_path();
        fs::current_path(root / "work");
        // The home folder has to be in the settings file before editor_init runs, and
        // path_settings_file is asked for only once the environment names the private folders.
        ASSERT_TRUE(plat::WritePrivateProfileString("Brevinor", "~", (root / "home").c_str(), path_settings_file()));
        ED_PROGRAM = "zozuv";
        ED_TITLE = "Brevinor Symbol Editor";
        ASSERT_EQ(editor_init(""), 0);
        zozuv_start();
        undo_set_recording(true);
        ed_hooks().message = [this](const char* t) { out += t; };
        ed_hooks().message_errlog = [this](const char* t) { out += t; };
        // With no answer queued a box counts as answered with OK, so a test queues only the
        // answers that matter to it.
        ed_hooks().message_box = [this](const char* text, unsigned) {
            boxes.push_back(text);
            if (box_answers.empty()) return int(ED_ID_OK);
            const int a = box_answers.front();
            box_answers.pop_front();
            return a;
        };
        previous_hook = plat::SetModalHook([this](const plat::ModalRequest& r) { return answer(r); });
        ASSERT_EQ(path_set_symbol_path((root / "work").c_str()), nullptr);
        backup_dir_init();
        ed_design = DesignState{};
        set_design_name((root / "work" / "sym.sym").c_str());
    }
    void TearDown() override {
        // The installed hook captures this fixture, so the earlier one goes back before the
        // fixture is destroyed.
        plat::SetModalHook(previous_hook);
        zozuv_cleanup();
        editor_cleanup();
        ctx_reset();
        ed_design = DesignState{};
        // The working directory lies inside the scratch tree, so it is left before the tree is
        // deleted.
        fs::current_path(old_cwd);
        plat::SetRegistryFiles("", "");
        fs::remove_all(root);
    }

    // The text dialog of a question: the next answer of the list (one that begins with Escape
    // refuses it); with none left the dialog is cancelled.
    int answer(const plat::ModalRequest& r) {
        // The question is read from control 60 and kept in asked, and the answer goes into control
        // 61 as if typed.
        if (r.kind == plat::ModalRequest::Dialog && r.templateName == "59") {
            asked.push_back(plat::GetDlgItemTextString(plat::CurrentModalDialog(), 60));
            if (lines.empty()) return int(plat::IDCANCEL);
            plat::SetDlgItemText(plat::CurrentModalDialog(), 61, lines.front().c_str());
            lines.pop_front();
            return int(plat::IDOK);
        }
        // A box raised this way gets the default answer for its type; box_answers serves only the
        // editor's own message_box hook.
        if (r.kind == plat::ModalRequest::MessageBox) {
            boxes.push_back(r.text);
            return plat::DefaultMessageBoxAnswer(r.type);
        }
        // Other dialogs go to the test's own handler if it set one, and are cancelled otherwise.
        if (dialog) return dialog(r);
        return int(plat::IDCANCEL);
    }

    void run(const std::string& commands) { run_commands(commands.c_str()); }
    // Digitised points, then the command.
    void at(std::initializer_list<std::pair<int, int>> points, const std::string& command) {
        // The whole is run as one line: points (0, 0) and (96, 0) with :copy become ":point 0
        // 0;:point 96 0;:copy".
        std::string line;
        for (auto [x, y] : points) line += ":point " + std::to_string(x) + " " + std::to_string(y) + ";";
        run(line + command);
    }
    // The store as its file carries it.
    static std::string text(const SymbolItem* first = nullptr, int selector = SYM_CHAIN_ITEMS) {
        std::string why;
        // Whatever symbol_text reports in why is appended to the text, so it shows up in a failed
        // comparison. A null first means the head of the item list.
        return symbol_text(sym_attributes(), ed_design.comments, ed_design.tools, first ? first : sym_items(), selector,
                           &why) +
               why;
    }
    // A file that can't be opened gives an empty string, not a failure.
    static std::string slurp(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static void put(const fs::path& p, const std::string& t) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << t;
    }
    // Kind 0 counts items of every kind.
    static int count_items(int kind = 0) {
        int n = 0;
        for (const SymbolItem* it = sym_items(); it; it = it->next) n += kind == 0 || it->kind == kind;
        return n;
    }
    // New items go to the head, so this is the newest of its kind, or null when there is none.
    static SymbolItem* first_of(int kind) {
        for (SymbolItem* it = sym_items(); it; it = it->next)
            if (it->kind == kind) return it;
        return nullptr;
    }
    static std::vector<std::string> selected_names() {
        std::vector<std::string> n;
        // The selection is linked through sel_next, apart from the next of the item list; items
        // without a named pin are passed over.
        for (const SymbolItem* it = sym_selection(); it; it = it->sel_next)
            if (it->pin && it->pin->names) n.emplace_back(it->pin->names->text);
        return n;
    }

    fs::path root, old_cwd;
    std::string out;
    // Texts from the editor's hook and from the platform's message boxes both land in boxes, in
    // the order shown.
    std::vector<std::string> boxes, asked;
    std::deque<int> box_answers;
    std::deque<std::string> lines;
    plat::ModalHook dialog;
    plat::ModalHook previous_hook;
};

}  // namespace symtest
