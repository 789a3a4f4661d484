// Versiq, loaded as the project manager loads it: a schematic in the current format is left
// as it is and the log says so; another form is reported, not changed.
#include "nltest.h"
#include "plat/module.h"

namespace {

class Versiq : public nltest::Sandbox {
protected:
    int Upgrade(const std::string& file) {
        plat::HMODULE lib = plat::LoadLibrary("Versiq");
        auto entry = lib ? reinterpret_cast<int (*)(int, char**)>(plat::GetProcAddress(lib, "main")) : nullptr;
        EXPECT_NE(entry, nullptr) << plat::LastLoadError();
        const std::string path = (work / file).string();
        const int r = entry ? Run(entry, "Versiq", {"-p/x+", "-f" + path, path}) : -9;
        if (lib) plat::FreeLibrary(lib);
        return r;
    }
};

TEST_F(Versiq, TheCurrentFormatStaysAsItIs) {
    CopyFixtures();
    const std::string before = Read("sys_top.sch");
    EXPECT_EQ(Upgrade("sys_top.sch"), 0);
    EXPECT_EQ(Read("sys_top.sch"), before);
    EXPECT_TRUE(Has(Read("sys_top.log"), "is in the current format; it is left unchanged."));
}

TEST_F(Versiq, AnotherFormIsReportedNotChanged) {
    Write("old.sch", "[schematic]\nver 20\n");
    EXPECT_EQ(Upgrade("old.sch"), 1);
    EXPECT_EQ(Read("old.sch"), "[schematic]\nver 20\n");
    EXPECT_TRUE(Has(Read("old.log"), "not a schematic of a format this tool upgrades"));
    EXPECT_EQ(Upgrade("missing.sch"), -1);
}

}  // namespace
