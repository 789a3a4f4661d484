// The system netlister started without a schematic, on a real display: the user picks one in
// the open dialog by typing its name, or cancels and reads the message box.
#include "nltest.h"
#include "sch2wz.h"
#include "xdriver.h"

namespace {

class SchematicDialog : public nltest::Sandbox {};

const char kCaption[] = "Brevinor - Marrowel Netlister";

// Keys until the dialog titled `title` is gone (a completion list may take the first Return).
bool Confirm(xdrv::Driver& d, const char* title, const char* key) {
    for (int i = 0; i < 3; ++i) {
        d.key(key);
        if (d.wait_no_window(title, 2000)) return true;
    }
    return false;
}

TEST_F(SchematicDialog, UserTypesTheSchematic) {
    CopyFixtures();
    const std::string path = (work / "sys_top.sch").string();
    int result = -9;
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window(kCaption));
            d.settle(300);
            d.type(path);
            ASSERT_TRUE(Confirm(d, kCaption, "Return"));
        },
        [&] {
            result = Sch2WzMain(1, std::vector<char*>{const_cast<char*>("sch2wz"), nullptr}.data());
        },
        30000);
    EXPECT_EQ(result, 0) << Read("sys_top.log");
    EXPECT_TRUE(Has(Read("sys_top.sph"), "sys_name: sys_top\nEND\n"));
}

TEST_F(SchematicDialog, UserCancelsAndIsTold) {
    int result = -9;
    xdrv::RunScript(
        [&](xdrv::Driver& d) {
            ASSERT_TRUE(d.wait_window(kCaption));
            d.settle(300);
            d.key("Escape");
            // The message box that follows carries the same caption.
            d.settle(1000);
            ASSERT_TRUE(d.wait_window(kCaption));
            d.key("Return");
            EXPECT_TRUE(d.wait_no_window(kCaption));
        },
        [&] {
            result = Sch2WzMain(1, std::vector<char*>{const_cast<char*>("sch2wz"), nullptr}.data());
        },
        30000);
    EXPECT_EQ(result, -1);
}

}  // namespace
