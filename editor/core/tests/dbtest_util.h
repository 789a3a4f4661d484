#pragma once
// A private home, settings file and symbol path for the database and file tests, and a
// text dump of a design that ignores the order of the design list.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dbsch.h"
#include "dbutil.h"
#include "edhooks.h"
#include "edpath.h"
#include "edstring.h"
#include "rdschsym.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "undodb.h"
#include "variables.h"
#include "wrsch.h"

namespace fs = std::filesystem;

class DbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("edcore_db_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "cfg");
        fs::create_directories(root / "home");
        fs::create_directories(root / "work");
        ::setenv("HOME", root.c_str(), 1);
        ::setenv("BREVINOR_CONFIG_HOME", (root / "cfg").c_str(), 1);
        plat::SetRegistryFiles((root / "machine.reg").string(), (root / "cfg" / "user.reg").string());
        old_cwd = fs::current_path();
        fs::current_path(root / "work");
        if (!plat::WritePrivateProfileString("Brevinor", "~", (root / "home").c_str(), path_settings_file()))
            ADD_FAILURE() << "the settings file cannot be written";
        ed_hooks_reset();
        builtins_init();
        ed_design = DesignState{};
        write_state_reset();
        undo_set_recording(false);
        ed_hooks().message = [this](const char* t) { out += t; };
        path_lists_reset();
        std::string path = data() + "+" + (root / "work").string();
        ASSERT_EQ(path_set_symbol_path(path.c_str()), nullptr);
    }
    void TearDown() override {
        db_free_design();
        undo_free_all();
        write_state_reset();
        builtins_free();
        ed_hooks_reset();
        path_lists_reset();
        fs::current_path(old_cwd);
        plat::SetRegistryFiles("", "");
        fs::remove_all(root);
    }
    static std::string data() { return std::string(BRV_TEST_SOURCE_DIR) + "/tests/data"; }
    static std::string slurp(const fs::path& p) {
        std::ifstream f(p, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    static void put(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << text;
    }
    // Reads a schematic into the current design (mode 2).
    const char* load(const std::string& name) {
        char* full = nullptr;
        const char* r = read_sch(name.c_str(), &full, &ed_design.objects, &ed_design.props, &ed_design.comments,
                                 &ed_design.tools, 2);
        nu_free_text(full);
        return r;
    }
    static void nu_free_text(char* p);

    // One line per object, sorted: what a file carries.
    static std::string dump() {
        std::vector<std::string> lines;
        auto pt = [](int x, int y) { return "(" + std::to_string(x) + "," + std::to_string(y) + ")"; };
        auto conn = [](const DesignObject* o, const PinRecord* p) -> std::string {
            if (!o) return "free";
            if (o->type == OBJ_WIRE) return "junction";
            if (o->type == OBJ_BUS) return "bundle";
            return std::string(o->cell->name) + "." + o->labels->text + "." + (p && p->names ? p->names->text : "?");
        };
        for (const DesignObject* o = ed_design.objects; o; o = o->next) {
            std::string s =
                std::to_string(o->type) + " r" + std::to_string(o->rotation) + " s" + std::to_string(o->state);
            if (o->cell) s += " cell=" + std::string(o->cell->name);
            for (const PointNode* p = o->points; p; p = p->next) s += " " + pt(p->x, p->y);
            for (const TextRecord* t = o->labels; t; t = t->next)
                s += " L[" + std::string(t->text) + "]" + pt(t->x, t->y) + std::to_string(t->size) + "/" +
                     std::to_string(t->orientation) + "/" + std::to_string(t->justification);
            for (const PropertyRecord* p = o->props; p; p = p->next) {
                char* t = property_format(p->prefix, p->name, p->qualifier, p->value);
                s += " P[" + std::string(t) + "]" + pt(p->x, p->y) + std::to_string(p->size) + "/" +
                     std::to_string(p->flags);
                nu_free_text(t);
            }
            for (const PinRecord* p = o->pins; p; p = p->next)
                s += " pin" + pt(p->x, p->y) + (p->names ? std::string(p->names->text) : "") + (p->wire ? "*" : "");
            if (is_wire_or_bus(o)) s += " " + conn(o->start_obj, o->start_pin) + ">" + conn(o->end_obj, o->end_pin);
            lines.push_back(s);
        }
        std::sort(lines.begin(), lines.end());
        std::string all;
        for (auto& l : lines) all += l + "\n";
        for (const TextRecord* t = ed_design.tools; t; t = t->next) all += "tool " + std::string(t->text) + "\n";
        for (const TextRecord* t = ed_design.comments; t; t = t->next) all += "comment " + std::string(t->text) + "\n";
        return all;
    }

    fs::path root, old_cwd;
    std::string out;
};

#include "edmem.h"
inline void DbFixture::nu_free_text(char* p) { nu_free(p); }
