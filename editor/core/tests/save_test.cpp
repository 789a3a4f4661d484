// The ":write" command under names and faults that must lose nothing: another spelling of an
// existing file, a long path, a read-only file, a full device, a file-size limit and a kill.
#include <sys/stat.h>

#include "cmload.h"
#include "dbtest_util.h"
#include "faults.h"
#include "wrsch.h"
#include "wrsym.h"

namespace {

class Save : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        ed_hooks().message_box = [this](const char* text, unsigned) {
            boxes.push_back(text);
            return answer;
        };
        backup_dir_init();
        ASSERT_EQ(load(data() + "/basic.sch"), DB_DONE);
        design = write_string();
        ed_design.modified = 1;
    }
    static std::string write_string() {
        char* full = nullptr;
        const fs::path p = fs::temp_directory_path() / ("edsave_" + std::to_string(::getpid()) + ".sch");
        EXPECT_NE(write_sch(p.c_str(), &full, ed_design.comments, ed_design.tools, ed_design.objects, 0),
                  WRITE_CANT_WRITE);
        nu_free(full);
        std::string t = slurp(p);
        fs::remove(p);
        return t;
    }
    std::vector<std::string> boxes;
    int answer = ED_ID_CANCEL;
    std::string design;
};

// Folders of allowed names under root that bring a path to about `length` characters.
fs::path DeepFolder(const fs::path& root, size_t length) {
    fs::path p = root;
    while (p.string().size() + 210 < length) p /= std::string(200, 'd');
    fs::create_directories(p);
    return p / std::string(length - p.string().size() - 5, 'f');
}

TEST_F(Save, NamesThatMustNotBeWrittenUnasked) {
    const fs::path work = root / "work";
    struct Case {
        const char* what;
        std::string name;     // as typed
        fs::path other;       // a file there before, not the design's
        unsigned otherMode;   // its permissions
        bool asks;            // a question comes first
        bool written;         // the design reaches the named file
        const char* message;  // in the messages
    } cases[] = {
        {"another spelling of an existing file", (work / "Out.sch").string(), work / "out.sch", 0644, true, false,
         "\n\aCommand aborted"},
        {"a path of over a thousand characters",
         DeepFolder(work, 1041).string() + ".sch",
         {},
         0,
         false,
         true,
         "... done"},
        {"a path longer than the system takes",
         DeepFolder(work, 4200).string() + ".sch",
         {},
         0,
         false,
         false,
         "File name too long"},
        {"a read-only file", (work / "ro.sch").string(), work / "ro.sch", 0444, false, false, "Permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boxes.clear();
        out.clear();
        ed_design.modified = 1;
        if (!c.other.empty()) {
            put(c.other, "someone else's\n");
            ::chmod(c.other.c_str(), c.otherMode);
            // The design already carries that name: its own Save asks nothing.
            if (!c.asks) builtin_set_text(&ed_vars.fullname, c.name.c_str());
        }
        cm_write(c.name.c_str());
        EXPECT_EQ(boxes.size(), c.asks ? 1u : 0u);
        EXPECT_NE(out.find(c.message), std::string::npos) << out;
        if (!c.other.empty()) {
            EXPECT_EQ(slurp(c.other), "someone else's\n");
            struct stat st {};
            ::stat(c.other.c_str(), &st);
            EXPECT_EQ(st.st_mode & 0777, c.otherMode);
        }
        EXPECT_EQ(ed_design.modified, c.written ? 0 : 1);
        if (c.written) {
            ASSERT_TRUE(ed_vars.fullname);
            EXPECT_EQ(std::string(ed_vars.fullname), c.name);
            EXPECT_EQ(slurp(ed_vars.fullname), design);
        }
    }
    // Answered yes, once asked, the other spelling is replaced by the name typed.
    boxes.clear();
    answer = ED_ID_OK;
    cm_write((work / "OUT.sch").c_str());
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(slurp(work / "OUT.sch"), design);
    EXPECT_FALSE(fs::exists(work / "out.sch"));
    // The save dialog knows only exact names: it did not ask, so the editor does.
    boxes.clear();
    answer = ED_ID_CANCEL;
    fs::remove(work / "OUT.sch");
    put(work / "out.sch", "someone else's\n");
    builtin_set_text(&ed_vars.fullname, (work / "design.sch").c_str());
    ed_hooks().save_dialog = [&](const char*, const char*) { return (work / "oUt.sch").string(); };
    cm_write("");
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(slurp(work / "out.sch"), "someone else's\n");
}

TEST_F(Save, EarlierFileSurvivesAKillASizeLimitAndAFullDevice) {
    brvtest::FullFolder dev(256);
    const std::string target = dev.file("keep.sch");
    brvtest::WriteAll(target, "the good file\n");
    auto write = [&] {
        out.clear();
        ed_design.modified = 1;
        builtin_set_text(&ed_vars.fullname, target.c_str());
        cm_write(target.c_str());
        return ed_design.modified == 0 ? 0 : 1;
    };
    EXPECT_TRUE(brvtest::KilledMidWrite(write, 0));
    EXPECT_EQ(brvtest::ReadAll(target), "the good file\n");

    EXPECT_EQ(
        brvtest::UnderSizeLimit(64, [&] { return write() == 1 && out.find("File too large") != out.npos ? 7 : 0; }), 7);
    EXPECT_EQ(brvtest::ReadAll(target), "the good file\n");

    dev.Fill();
    EXPECT_EQ(write(), 1);
    EXPECT_NE(out.find("\nCan't write file '" + target + "' : No space left on device"), std::string::npos) << out;
    EXPECT_EQ(brvtest::ReadAll(target), "the good file\n");

    // Room again: the write goes through and what the killed writer left goes with it.
    dev.Free();
    EXPECT_EQ(write(), 0);
    EXPECT_EQ(brvtest::ReadAll(target), design);
    EXPECT_EQ(brvtest::CountTemporaries(dev.path()), 0);
}

TEST_F(Save, SymbolFileLosesNothing) {
    ASSERT_EQ(load(data() + "/hier.sch"), DB_DONE);
    brvtest::FullFolder dev(256);
    const std::string stem = dev.file("hier");
    brvtest::WriteAll(stem + ".sym", "[symbol2]\nearlier\n");
    brvtest::ExpectFaultsLoseNothing(dev, stem + ".sym", [&] {
        return write_symbol_from_design(stem.c_str(), 0, 0, 64, 96, ed_design.objects) == 0;
    });
}

}  // namespace
