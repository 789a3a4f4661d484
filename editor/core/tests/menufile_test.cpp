#include <climits>

#include "dbtest_util.h"
#include "menufile.h"

namespace {

class MenuFiles : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        ASSERT_EQ(path_set_k_path((root / "work").c_str()), nullptr);
    }
    void TearDown() override {
        menu_free_all();
        menu_free_tables();
        DbFixture::TearDown();
    }
};

}  // namespace

// Counts of the columns line past an int (or written with a minus, which the unsigned scan
// takes as one) keep every item shown instead of turning negative and showing none.
TEST_F(MenuFiles, ColumnCountsPastAnIntShowEveryItem) {
    const struct {
        const char* columns;
        int cols, rows;
    } cases[] = {
        {"columns 2 3", 2, 3},
        {"columns 4294967295 1", INT_MAX, 1},
        {"columns -1 -2", INT_MAX, INT_MAX},
        {"columns 1 3000000000", 1, INT_MAX},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "m" + std::to_string(n++);
        put(root / "work" / (name + ".mnu"),
            std::string("[pmenu]\n") + c.columns + "\n[text use]\ntext a\nstring :zoom\ntext b\nstring :zoom\n");
        UserMenu* m = menu_get(name.c_str());
        ASSERT_TRUE(m && (m->flags & MENU_LOADED)) << c.columns << out;
        EXPECT_EQ(m->columns, c.cols) << c.columns;
        EXPECT_EQ(m->rows, c.rows) << c.columns;
    }
}

// Every menu file of the home set reads without a message, each label with its variables
// expanded, and each submenu it names reads too.
TEST_F(MenuFiles, EveryMenuFileOfTheHomeSetReadsWithoutAMessage) {
    const fs::path lib = fs::path(BRV_SOURCE_DIR) / "homeset" / "lib";
    ASSERT_EQ(path_set_k_path(lib.c_str()), nullptr);
    int files = 0;
    for (const auto& e : fs::directory_iterator(lib)) {
        if (e.path().extension() != ".mnu") continue;
        ++files;
        const std::string name = e.path().stem().string();
        SCOPED_TRACE(name);
        out.clear();
        UserMenu* m = menu_get(name.c_str());
        ASSERT_TRUE(m && (m->flags & MENU_LOADED)) << out;
        EXPECT_FALSE(m->labels.empty());
        for (const std::string& label : m->labels) EXPECT_EQ(label.find('$'), std::string::npos) << label;
        for (UserMenu* sub : m->subs) {
            ASSERT_TRUE(sub);
            if (!(sub->flags & MENU_LOADED)) menu_load(sub);
            EXPECT_TRUE((sub->flags & MENU_LOADED) && !sub->labels.empty()) << sub->name << out;
        }
        EXPECT_EQ(out, "");
    }
    EXPECT_GT(files, 0);
}

// A menu that names itself, or a submenu leading back to it, is refused with a message: a
// menu never holds itself, however the files are read.
TEST_F(MenuFiles, AMenuThatLeadsBackToItselfIsRefused) {
    put(root / "work" / "self.mnu", "[pmenu]\n[text use]\ntext Zoom\nstring :zoom\ntext Me\nstring :popup self\n");
    UserMenu* m = menu_get("self");
    EXPECT_FALSE(m->flags & MENU_LOADED);
    EXPECT_TRUE(m->labels.empty());
    EXPECT_NE(out.find(", line: 6, submenu `self' leads back to this menu"), std::string::npos) << out;
    EXPECT_EQ(menu_display(m, 0, 0), 0);
    // Through another menu: the second file read closes the ring and is refused.
    out.clear();
    put(root / "work" / "ring_a.mnu", "[pmenu]\n[text use]\ntext B\nstring :popup ring_b\n");
    put(root / "work" / "ring_b.mnu", "[pmenu]\n[text use]\ntext A\nstring :popup ring_a\n");
    UserMenu* a = menu_get("ring_a");
    ASSERT_TRUE(a->flags & MENU_LOADED);
    ASSERT_EQ(a->subs.size(), 1u);
    EXPECT_FALSE(menu_load(a->subs[0]));
    EXPECT_NE(out.find("submenu `ring_a' leads back to this menu"), std::string::npos) << out;
    EXPECT_TRUE(a->subs[0]->labels.empty());
}
