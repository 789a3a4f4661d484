// The shared tools' settings file through its typed readers: the input is the file, read by every
// reader of a whole record (units, options, colours, line styles, printer, pick list) and by the
// generic readers for each key it names.
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_util.h"
#include "ktitools.h"
#include "plat/registry.h"

namespace {
void SetUp() {
    static bool done = false;
    if (done) return;
    done = true;
    const auto root = fuzz::Folder();
    ::setenv("HOME", root.c_str(), 1);
    ::setenv("BREVINOR_CONFIG_HOME", root.c_str(), 1);
    plat::SetRegistryFiles((root / "machine.reg").string(), (root / "user.reg").string());
    SetINICktFileName(nullptr);
}

// Every "key=" under its "[section]", through the generic readers.
void ReadEachKey(const std::string& text) {
    std::istringstream in(text);
    std::string line, section;
    while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
            section = line.substr(1, line.find(']') - 1);
            continue;
        }
        const std::string key = line.substr(0, line.find('='));
        int i = 0;
        char buf[300];
        IniReadInt(section.c_str(), key.c_str(), 0, &i);
        IniReadLong(section.c_str(), key.c_str(), 0, &i);
        IniReadString(section.c_str(), key.c_str(), "", buf, sizeof buf);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUp();
    fuzz::WriteFile("brvt85.ini", data, size);
    UnitFormat u{};
    IniReadVoltageUnits(&u);
    IniReadAmpUnits(&u);
    IniReadFreqUnits(&u);
    IniReadTimeUnits(&u);
    NonlinearOptions n{};
    IniReadNonLinOptions(&n);
    plat::COLORREF colours[64] = {}, custom[16] = {}, fg = 0, bg = 0;
    ReadINICustColors(custom);
    ReadINIDefaultColors(colours, custom, &fg, &bg);
    IniReadEditorColors(colours);
    INIReadGraphicsColor(colours);
    IniReadHighlightColor(colours);
    for (int t = 0; t < 12; ++t) INIReadGraphicsTraceColor(t, colours, t & 1);
    int a = 0, b = 0;
    for (int k = 0; k < 8; ++k) {
        INIReadGridLineStyle(k & 1, &a, &b);
        INIReadPolarGridLineStyle(k, &a, &b);
        INIReadTraceLineStyle(k, &a, &b);
        INIReadTraceFillStyle(k, &a);
    }
    float re = 0, im = 0;
    INIReadDefaultTerms(&re, &im);
    INIReadScientificDisplay(&a);
    INIReadNumTotalTraceColor();
    ReadINIStates();
    ReadINISettings();
    ReadINIToggles();
    char name[300] = {}, paper[300] = {}, source[300] = {};
    IniReadPrinterSetup(name, paper, source, &a);
    IniReadFileOpenPath(name);
    const int picks = ReadINIPicklistCount();
    INILoadPickList(0);
    for (int i = 0; i < picks && i < 32; ++i) GetPickList(i, 0, name);
    ReadEachKey(fuzz::Text(data, size));
    return 0;
}
