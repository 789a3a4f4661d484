// The stand-in's three calls as the netlisters use them, answered through the modal hook.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "netwyre.h"
#include "plat/app/dialog.h"
#include "plat/messages.h"
#include "plat/msgbox.h"
#include "plat/profile.h"
#include "plat/registry.h"

namespace fs = std::filesystem;

namespace {

class Netwyre : public ::testing::Test {
protected:
    fs::path tmp;
    void SetUp() override {
        char templ[] = "/tmp/netwyreXXXXXX";
        tmp = mkdtemp(templ);
        fs::create_directories(tmp / "home");
        plat::SetRegistryFiles((tmp / "machine.reg").string(), (tmp / "user.reg").string());
    }
    void TearDown() override {
        plat::SetRegistryFiles("", "");
        fs::remove_all(tmp);
    }
    void SetHome(const fs::path& dir) {
        plat::HKEY key = nullptr;
        EXPECT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories", 0,
                                       nullptr, 0, plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
                  plat::ERROR_SUCCESS);
        std::string h = dir.string();
        EXPECT_EQ(plat::RegSetValueEx(key, "Home Dir", 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(h.c_str()),
                                      plat::DWORD(h.size() + 1)),
                  plat::ERROR_SUCCESS);
        plat::RegCloseKey(key);
    }
};

TEST_F(Netwyre, ResultKeyFollowsTheCount) {
    SetHome(tmp / "home");
    const std::string ini = (tmp / "home" / "durodid4.ini").string();
    for (auto [count, want] : {std::pair{0, 0}, {3, 1}, {-1, 2}, {0, 0}}) {
        EXPECT_EQ(SCH_WRITEINI(count), 1);
        EXPECT_EQ(int(plat::GetPrivateProfileInt("Netlist", "Result", -9, ini.c_str())), want) << count;
    }
}

TEST_F(Netwyre, OpenDialogAnswersThePathOrNothing) {
    const std::string sch = (tmp / "a.sch").string();
    std::ofstream(sch) << "[schematic2]\n";
    char buf[256];
    plat::ModalRecorder rec;
    rec.answers = {plat::IDCANCEL};
    EXPECT_EQ(SCH_OPENDLG(nullptr, "Brevinor - Marrowel Netlister", nullptr, nullptr, 1, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "");
    ASSERT_EQ(rec.requests.size(), 1u);
    EXPECT_EQ(rec.requests[0].kind, plat::ModalRequest::FileDialog);
    EXPECT_EQ(rec.requests[0].caption, "Brevinor - Marrowel Netlister");

    struct Case {
        std::string path;
        int size;
        int want;
    } cases[] = {{sch, 256, 1}, {(tmp / "missing.sch").string(), 256, 0}, {sch, 4, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // The dialog takes its answer while it is being asked.
        plat::ModalHook old = plat::SetModalHook([&](const plat::ModalRequest&) {
            plat::AnswerFileDialog(c.path.c_str());
            return int(plat::IDOK);
        });
        EXPECT_EQ(SCH_OPENDLG(nullptr, "x", nullptr, nullptr, 1, buf, c.size), c.want);
        plat::SetModalHook(old);
        if (c.want) { EXPECT_EQ(std::string(buf), c.path); }
    }
}

TEST_F(Netwyre, MessageBoxCarriesCaptionAndText) {
    plat::ModalRecorder rec;
    SCH_MSGBOX(nullptr, "Brevinor - Pellucane Netlister", 1, "No schematic file specified", 1, 1, 0);
    ASSERT_EQ(rec.requests.size(), 1u);
    EXPECT_EQ(rec.requests[0].caption, "Brevinor - Pellucane Netlister");
    EXPECT_EQ(rec.requests[0].text, "No schematic file specified");
    EXPECT_EQ(rec.requests[0].type & plat::MB_ICONMASK, plat::MB_ICONWARNING);
}

}  // namespace
