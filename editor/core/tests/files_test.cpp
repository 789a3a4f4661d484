/*
 * Reads and writes schematic and symbol files on disk and judges the result by the text written, a
 * dump of the database and the messages gathered in out. The tests work on the global ed_design
 * and ed_vars, so several of them clear the design between loads. Questions to the user go through
 * hooks: message boxes are recorded and answered from box_answer, which a test changes before the
 * step that asks. Tests that save through temporaries or look for backups call backup_dir_init
 * first, because both live in the backup folder.
 */
#include <sys/resource.h>

#include <csignal>
#include <set>

#include "cmload.h"
#include "dbtest_util.h"
#include "edmem.h"
#include "plat/clock.h"
#include "rdschsym.h"
#include "wrsym.h"

namespace {

class Files : public DbFixture {
protected:
    void SetUp() override {
        DbFixture::SetUp();
        // The box returns at once and keeps its text. box_answer is read when the box is shown, so
        // a test can cancel one write and accept the next without installing a new hook.
        ed_hooks().message_box = [this](const char* text, unsigned) {
            boxes.push_back(text);
            return box_answer;
        };
    }
    // Writes the current design and returns the file's text.
    std::string write_text(const fs::path& p) {
        // write_sch hands back the full name as an allocated string, which the caller frees with
        // nu_free.
        char* full = nullptr;
        const char* r = write_sch(p.c_str(), &full, ed_design.comments, ed_design.tools, ed_design.objects, 0);
        EXPECT_NE(r, WRITE_CANT_WRITE) << write_error_text();
        nu_free(full);
        return slurp(p);
    }
    // Frees first and resets second, as the reset drops the pointers to the objects. ed_vars is
    // left alone, so names and the uniqueid of an earlier load remain.
    void clear_design() {
        db_free_design();
        ed_design = DesignState{};
    }
    fs::path bak() const { return root / "home" / "bak"; }
    // Counts the files whose names begin with "sn". The backup folder must exist, since the
    // directory iterator throws on a missing one.
    int leftover_temporaries() const {
        int n = 0;
        for (auto& e : fs::directory_iterator(bak()))
            if (e.path().filename().string().rfind("sn", 0) == 0) ++n;
        return n;
    }
    std::vector<std::string> boxes;
    int box_answer = ED_ID_OK;
};

}  // namespace

// Schematics read, written and read back give the same database.
TEST_F(Files, RoundTrip) {
    for (const char* name : {"basic.sch", "hier.sch", "crlf.sch"}) {
        clear_design();
        ASSERT_EQ(load(data() + "/" + name), DB_DONE) << name << out;
        // The dump is taken before anything is written and later compared with the one made from
        // the written file, so a loss in either the writer or the reader shows.
        std::string before = dump();
        std::string first = write_text(root / "work" / "rt.sch");
        clear_design();
        ASSERT_EQ(load((root / "work" / "rt.sch").string()), DB_DONE) << name << out;
        EXPECT_EQ(dump(), before) << name;
        // The writer is stable from the second generation on.
        write_text(root / "work" / "rt2.sch");
        clear_design();
        ASSERT_EQ(load((root / "work" / "rt2.sch").string()), DB_DONE);
        // The first and third texts are compared, not the first and second: one read turns the
        // order of the objects round, and two reads turn it back.
        std::string third = write_text(root / "work" / "rt3.sch");
        EXPECT_EQ(third, slurp(root / "work" / "rt.sch")) << name;
    }
}

// Compares the bytes, which the round trip cannot replace: a writer and reader that changed
// together would still agree with each other.
TEST_F(Files, WriterLayoutAgainstGolden) {
    ASSERT_EQ(load(data() + "/basic.sch"), DB_DONE) << out;
    EXPECT_EQ(write_text(root / "work" / "g.sch"), slurp(data() + "/basic.golden.sch"));
}

// The section headings are written even with nothing to put under them.
TEST_F(Files, EmptyDesignIsSevenLines) {
    EXPECT_EQ(write_text(root / "work" / "e.sch"),
              "[schematic2]\nver 40\nuniq 0\n[tools]\n[detail]\n[cell use]\n[comments]\n");
}

TEST_F(Files, ConnectionsAfterLoad) {
    ASSERT_EQ(load(data() + "/basic.sch"), DB_DONE) << out;
    std::string d = dump();
    // The wire is attached at both ends, from pin out of U#1 to pin a of R#2; the two below it end
    // free.
    EXPECT_NE(d.find("L[n1](140,104)100/0/0 P[wire(a):b,c](150,110)50/0 amp.U#1.out>res.R#2.a"), std::string::npos)
        << d;
    EXPECT_NE(d.find("L[n2](244,80)100/0/0 junction>free"), std::string::npos) << d;
    EXPECT_NE(d.find("L[n3](40,180)100/0/0 bundle>free"), std::string::npos) << d;
    // The deactivated instance got its NULL model.
    EXPECT_NE(d.find("L[U#4](90,180)100/0/0 P[model:NULL](4,60)-50/0"), std::string::npos) << d;
    EXPECT_EQ(ed_vars.uniqueid, 7);
    // With 7 already above the numbers in use, uniq_fixup returns 1. Put back to 2 it returns 0
    // and raises the value to 5, one past the 4 in U#4.
    EXPECT_EQ(uniq_fixup(ed_design.objects), 1);
    ed_vars.uniqueid = 2;
    EXPECT_EQ(uniq_fixup(ed_design.objects), 0);
    EXPECT_EQ(ed_vars.uniqueid, 5);
}

// The last row has a second use: the design it loads is still there after the loop, and the checks
// on the moved pin read its wire. A new row therefore has to go above it.
TEST_F(Files, ReaderErrors) {
    // A null message means that just the result is checked. DB_DONE together with a message is a
    // warning that does not stop the load, as for "uniq 10000".
    struct {
        const char* body;
        const char* result;
        const char* message;
    } cases[] = {
        {"[detail]\nw 10 20 45 0 n1 free 0 0 100 free\n", READ_BAD_ENTRY, ": Bad entry in file: w 10 20 45 0 n1"},
        // A huge text size: its line offsets are computed without overflow; past the coordinate
        // range the note is refused.
        {"[detail]\nn 0 0 10 10 100000000\na\n_\n", DB_DONE, nullptr},
        {"[detail]\nn 0 0 10 10 100000000\na\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\nl\n_\n", READ_BAD_ENTRY,
         "Bad entry in file: l"},
        {"[detail]\nw 10 20 45 0 n1 free 0 0 100 0 free\n", DB_DONE, nullptr},
        {"uniq 10000\n", DB_DONE, "\nError: Bad entry in file: uniq 10000"},
        {"[detail]\ns 0 0 100 0 text\np 0 0 50 0 1 a:b\n", READ_NO_ELEMENT, "No Element to assign properties to"},
        {"[detail]\n#w nonsense\nf 0 0 10 10\n", DB_DONE, nullptr},
        {"[detail]\nb 0 0\n10 0\n", READ_EARLY_EOF, "End of File came before end of entry"},
        {"[detail]\nb 0 0\nx y\n_\n", READ_BAD_ENTRY, "Bad entry"},
        {"[detail]\n[detail]\n", READ_DUPLICATE, "Duplicate [detail] entry in input file"},
        {"[cell use]\nuse res 0 0 100 0 R1\n", READ_EARLY_EOF, "End of File came before end of entry"},
        {"[cell use]\nuse res 0 0 100 0 R1\nxform 0 0\n", READ_BAD_ENTRY, "Bad entry"},
        {"[cell use]\nuse nosuch 0 0 100 0 X1\nxform 0 0 0\n", READ_UNABLE_TO_LOAD, "Unable to load schematic"},
        {"[detail]\nw 10 20 45 0 n1 a.b c 0 0 100 0 free\n", READ_BAD_ENTRY,
         "microwave port names can not contain spaces."},
        {"[detail]\nw 0 0 100 0 n1 res.R1.zz 0 0 -16 0 free\n[cell use]\nuse res 0 0 100 0 R1\nxform 0 0 0\n", DB_DONE,
         "No port 'zz' at expected location on instance 'R1' of symbol 'res'"},
        {"[detail]\nw 0 0 100 0 n1 free 40 0 -30 0 res.R1.a\n[cell use]\nuse res 0 0 100 0 R1\nxform 0 0 0\n", DB_DONE,
         "Ports of instance 'R1' of symbol 'res' moved, reconnecting"},
    };
    for (auto& c : cases) {
        clear_design();
        out.clear();
        // The heading and the current version are put in front here, so a body starts at the part
        // under test and no upgrade gets in the way.
        put(root / "work" / "e.sch", std::string("[schematic2]\nver 40\n") + c.body);
        EXPECT_EQ(std::string(load((root / "work" / "e.sch").string())), c.result) << c.body << out;
        if (c.message) { EXPECT_NE(out.find(c.message), std::string::npos) << c.body << out; }
    }
    // A moved pin: the wire end follows it and is attached.
    DesignObject* w = nullptr;
    for (DesignObject* o = ed_design.objects; o; o = o->next)
        if (o->type == OBJ_WIRE) w = o;
    ASSERT_NE(w, nullptr);
    // The row's last coordinate pair is -30 0, while the pin is at x -16, so the end was moved to
    // the pin and not the pin to the wire.
    EXPECT_EQ(last_point(w->points)->x, -16);
    EXPECT_NE(w->end_obj, nullptr);
    // Read failures other than a missing symbol leave the design as it was.
    clear_design();
    // The frame on the third line is complete and the box after it is cut off. An empty object
    // list shows that the frame was dropped along with it.
    put(root / "work" / "e.sch", "[schematic2]\n[detail]\nf 0 0 1 1\nb 0 0\n");
    EXPECT_EQ(std::string(load((root / "work" / "e.sch").string())), READ_EARLY_EOF);
    EXPECT_EQ(ed_design.objects, nullptr);
    // The required section.
    out.clear();
    // A section that is otherwise valid does not stand in for the missing heading.
    put(root / "work" / "e.sch", "[detail]\n");
    EXPECT_EQ(std::string(load((root / "work" / "e.sch").string())), READ_REQUIRED_MISSING);
    EXPECT_NE(out.find("Required entry: [schematic2] missing from file:"), std::string::npos);
    EXPECT_NE(out.find("Expecting a file in the .sch format"), std::string::npos);
    EXPECT_EQ(std::string(load((root / "work" / "none.sch").string())), READ_CANT_READ);
}

TEST_F(Files, DesignLists) {
    // A bare name with no extension, which is resolved through a design list.
    ASSERT_EQ(load("viadsn"), DB_DONE) << out;
    EXPECT_NE(ed_design.objects, nullptr);
    // A chain of design lists that comes back to itself ends.
    out.clear();
    EXPECT_EQ(std::string(load("loopa")), READ_EARLY_EOF);
    EXPECT_NE(out.find("End of File came before end of entry, file:"), std::string::npos) << out;
    // The heading lacks its brackets, so the list is refused before the page it names is looked
    // at.
    put(root / "work" / "bad.dsn", "design\nbasic.sch\n");
    out.clear();
    EXPECT_EQ(std::string(load("bad")), READ_CANT_READ);
    EXPECT_NE(out.find(", expected `[design]'"), std::string::npos) << out;
}

TEST_F(Files, OldVersionIsUpgradedFirst) {
    backup_dir_init();
    put(root / "work" / "old.sch", "[schematic2]\nver 30\n[detail]\nf 0 0 10 10\n");
    std::string translated;
    // Stands in for the translator: it notes the path it was given and rewrites that file in
    // place, as the real one does. Returning 0 reports success.
    ed_hooks().run_translator = [&](const char* p) {
        translated = p;
        put(p, "[schematic2]\nver 40\n[detail]\nf 0 0 20 20\n");
        return 0;
    };
    ASSERT_EQ(load((root / "work" / "old.sch").string()), DB_DONE);
    EXPECT_EQ(translated, (root / "work" / "old.sch").string());
    EXPECT_NE(out.find("\nUpdating the schematic file...  Done."), std::string::npos) << out;
    // The backup holds the version 30 text, so it was copied before the translator ran.
    EXPECT_EQ(slurp(bak() / "old.sch"), "[schematic2]\nver 30\n[detail]\nf 0 0 10 10\n");
    // 20 comes from the translated file; the old one has 10 there. The page was thus read after
    // the upgrade.
    EXPECT_EQ(ed_design.objects->points->next->x, 20);
}

// The translator rewrites the file in place, so without its backup copy it must not run.
TEST_F(Files, AnOldVersionWhoseBackupCopyFailsIsNotTranslated) {
    backup_dir_init();
    const std::string old = "[schematic2]\nver 30\n[detail]\nf 0 0 10 10\n";
    put(root / "work" / "old.sch", old);
    fs::create_directories(bak() / "old.sch");  // the copy cannot take the place of a folder
    bool translated = false;
    ed_hooks().run_translator = [&](const char*) {
        translated = true;
        return 0;
    };
    // The load still succeeds, with the file read as it stands.
    EXPECT_EQ(load((root / "work" / "old.sch").string()), DB_DONE);
    EXPECT_FALSE(translated);
    EXPECT_NE(out.find("\nCan't write file '" + (bak() / "old.sch").string() + "' : "), std::string::npos) << out;
    // The capital letter matters: reading prints a "done" of its own in small letters, which this
    // search does not match.
    EXPECT_EQ(out.find(" Done."), std::string::npos) << out;
    EXPECT_EQ(slurp(root / "work" / "old.sch"), old);
}

// The fixtures of the netlist library's tests are in this editor's format: each reads without
// a message and is what the writers make of it. A read gives the objects of one kind in
// reverse order, so a schematic's text comes back after the second generation. A symbol is
// compared with the user-block symbol written from it, which carries no properties.
TEST_F(Files, NetlistFixtures) {
    const fs::path dir = fs::path(BRV_SOURCE_DIR) / "testdata" / "schematics";
    const std::set<std::string> meant_bad = {"bad.sch", "empty.sch"};
    // Brings both sides to one form before they are compared: carriage returns go, and each line
    // ends in a newline even if the file's last one did not. Without keep_props, lines that start
    // with "p " are dropped too.
    auto text_of = [](const fs::path& p, bool keep_props) {
        std::istringstream in(slurp(p));
        std::string line, all;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (keep_props || line.rfind("p ", 0) != 0) all += line + "\n";
        }
        return all;
    };
    // Counted so that the test fails, and does not pass with nothing checked, when the folder
    // holds no fixtures of a kind.
    int schematics = 0, symbols = 0;
    for (auto& e : fs::recursive_directory_iterator(dir)) {
        std::string ext = e.path().extension().string();
        std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
        if (!e.is_regular_file()) continue;
        const std::string name = e.path().lexically_relative(dir).string();
        clear_design();
        // The fixture's own folder becomes the symbol path, so that its symbols are looked up
        // beside it and not in the folder of the fixture before.
        path_lists_reset();
        ASSERT_EQ(path_set_symbol_path(e.path().parent_path().c_str()), nullptr);
        out.clear();
        if (meant_bad.count(name)) {
            // Bad for the library; this reader ends with one of its own results.
            const char* r = load(e.path().string());
            // std::find compares the pointers here, not the characters, so the reader has to
            // return one of these very constants and not a string with the same text.
            static const char* const known[] = {DB_DONE, READ_BAD_ENTRY, READ_REQUIRED_MISSING};
            EXPECT_NE(std::find(std::begin(known), std::end(known), r), std::end(known)) << name;
            continue;
        }
        if (ext == ".sch" || ext == ".dsn") {
            ++schematics;
            // A design list reads its first page.
            fs::path page = e.path();
            if (ext == ".dsn") {
                ASSERT_EQ(load(e.path().stem().string()), DB_DONE) << name << out;
                // The first line of a design list is its heading and the second its first page,
                // hence the two reads into the same string. The page is taken relative to the top
                // fixture folder.
                std::istringstream dsn(slurp(e.path()));
                std::string l;
                std::getline(dsn, l);
                std::getline(dsn, l);
                page = dir / l;
                // Loading by bare name adds the search message in front. Comparing the whole
                // output shows that there was no warning.
                EXPECT_EQ(out, "\nSearching for file...done\nReading file.....done\nProcessing database...done")
                    << name;
            } else {
                ASSERT_EQ(load(e.path().string()), DB_DONE) << name << out;
                EXPECT_EQ(out, "\nReading file.....done\nProcessing database...done") << name;
            }
            std::string first = write_text(root / "work" / "g1.sch");
            clear_design();
            ASSERT_EQ(load((root / "work" / "g1.sch").string()), DB_DONE) << name << out;
            // The second generation is compared because the two loads before it reverse the order
            // twice. The first is printed on failure to show which step went wrong.
            EXPECT_EQ(write_text(root / "work" / "g2.sch"), text_of(page, true)) << name << "\nfirst generation:\n"
                                                                                 << first;
        } else if (ext == ".sym") {
            ++symbols;
            const std::string cell = e.path().stem().string();
            DesignObject* proto = nullptr;
            ASSERT_EQ(cell_load(cell.c_str(), &proto, SYM_QUIET), DB_DONE) << name << out;
            EXPECT_EQ(out, "") << name;
            CellDefinition* c = cell_find(cell.c_str());
            ASSERT_NE(c, nullptr) << name;
            // The symbol is written to the cell's path, so the path is pointed at the work folder;
            // otherwise the fixture itself would be the target. The cell owns the string, hence
            // the free and the fresh copy.
            nu_free(c->path);
            c->path = string_dup((root / "work" / "blk").c_str());
            ed_vars.uniqueid = 0;
            write_own_symbol(c);
            EXPECT_EQ(text_of(root / "work" / "blk.sym", false), text_of(e.path(), false)) << name;
            // Otherwise the next symbol, if it failed to be written, would be compared with this
            // one's file.
            fs::remove(root / "work" / "blk.sym");
        }
    }
    EXPECT_GT(schematics, 0);
    EXPECT_GT(symbols, 0);
}

// The schematic is written under the name typed; a file whose name differs only in case is
// asked about and, when the user agrees, replaced by it.
TEST_F(Files, WriteOfANameInAnotherCaseAsksAndReplacesThatFile) {
    backup_dir_init();
    ASSERT_EQ(load(data() + "/hier.sch"), DB_DONE);
    // The two names must be two files, which needs a file system that tells upper from lower case.
    const fs::path twin = root / "work" / "Out.sch", typed = root / "work" / "out.sch";
    put(twin, "old contents\n");
    box_answer = ED_ID_CANCEL;
    write_design(typed.c_str(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(slurp(twin), "old contents\n");
    EXPECT_FALSE(fs::exists(typed));
    box_answer = ED_ID_OK;
    write_design(typed.c_str(), nullptr);
    // The list is not cleared between the writes, so 2 means one question for each of them.
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(slurp(typed).rfind("[schematic2]\nver 40\n", 0), 0u);
    EXPECT_FALSE(fs::exists(twin));
    EXPECT_EQ(std::string(ed_vars.fullname), typed.string());
}

// Cancels a write, repeats it with consent and then saves the design over its own file, following
// the file, the stored names, the modified flag and the callback.
TEST_F(Files, WriteUnderNameThroughTemporaryFile) {
    backup_dir_init();
    ASSERT_TRUE(fs::is_directory(bak()));
    ASSERT_EQ(load(data() + "/hier.sch"), DB_DONE);
    ed_design.modified = 1;
    fs::path target = root / "work" / "out.sch";
    put(target, "old contents\n");
    // Static, so that the lambda below can reach it without a capture and so still convert to a
    // plain function pointer. A static outlives the test, hence the clear.
    static std::vector<std::string> results;
    results.clear();
    // Keeps null and an empty string apart: the cancelled write passes null and becomes "none",
    // the finished one passes "" and becomes "ok:".
    auto hook = [](const char* r) { results.push_back(r ? std::string("ok:") + r : "none"); };

    box_answer = ED_ID_CANCEL;
    write_design(target.c_str(), hook);
    EXPECT_EQ(slurp(target), "old contents\n");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], target.string() + "\nThis file already exists.\n\nReplace existing file?");
    EXPECT_NE(out.find("\n\aCommand aborted"), std::string::npos);

    box_answer = ED_ID_OK;
    out.clear();
    write_design((root / "work" / "out").c_str(), hook);  // the extension is added
    EXPECT_EQ(slurp(target).rfind("[schematic2]\nver 40\n", 0), 0u);
    EXPECT_EQ(out, "\nWriting file ...... done");
    EXPECT_EQ(std::string(ed_vars.fullname), target.string());
    EXPECT_STREQ(ed_vars.basename, "out");
    EXPECT_EQ(ed_design.modified, 0);
    // The temporary that carried the new text has been moved or removed.
    EXPECT_EQ(leftover_temporaries(), 0);
    EXPECT_EQ(results, (std::vector<std::string>{"none", "ok:"}));

    // Writing over its own file asks nothing.
    boxes.clear();
    cm_write("");
    // The dialog answers with the file the design already has, so even a name chosen by the user
    // brings no question when it is the design's own.
    ed_hooks().save_dialog = [&](const char*, const char*) { return target.string(); };
    cm_write("  ");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(Files, NoBackupDirectoryNoWrite) {
    // With the parent folder gone, the backup folder cannot be made. The write is then refused
    // with a box before the target is created.
    fs::remove_all(root / "home");
    backup_dir_init();
    EXPECT_NE(out.find("Could not create backup directory"), std::string::npos);
    EXPECT_EQ(write_to_file((root / "work" / "x.sch").c_str(), WRITE_NEW, WRITE_BACKUP), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("the backup directory does not exist"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "work" / "x.sch"));
}

// A full disk must not pass for a written file: the old file stays, and so does the
// modified flag.
TEST_F(Files, ShortWritesAreFailures) {
    // Two ways to run out of room: a device that refuses the data, and a size limit reached in the
    // middle of a file.
    backup_dir_init();
    ASSERT_EQ(load(data() + "/basic.sch"), DB_DONE);
    ed_design.modified = 1;
    // /dev/full accepts an open and fails a write with "No space left on device", so the error
    // turns up only once data is written.
    builtin_set_text(&ed_vars.fullname, "/dev/full");
    EXPECT_EQ(write_to_file("/dev/full", WRITE_NEW, WRITE_COMMAND), 0);
    EXPECT_NE(out.find("\nCan't write file '/dev/full' : No space left on device"), std::string::npos) << out;
    EXPECT_EQ(ed_design.modified, 1);

    fs::path target = root / "work" / "keep.sch";
    put(target, "the good file\n");
    out.clear();
    struct rlimit old;
    ::getrlimit(RLIMIT_FSIZE, &old);
    // Passing the size limit raises SIGXFSZ, whose default action ends the process. Ignored, it
    // lets the write return an error that the code under test can handle.
    auto prev = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 200 bytes is less than the design needs. Only the soft limit is lowered, so it can be raised
    // again without privileges.
    small.rlim_cur = 200;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    int r = write_to_file(target.c_str(), WRITE_EXISTING, WRITE_COMMAND);
    ::setrlimit(RLIMIT_FSIZE, &old);
    // The signal is restored after the limit; the other way round, a write in between could still
    // end the process.
    std::signal(SIGXFSZ, prev);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(slurp(target), "the good file\n");
    EXPECT_NE(out.find("\nCan't write file '"), std::string::npos) << out;
    EXPECT_EQ(ed_design.modified, 1);
    EXPECT_EQ(leftover_temporaries(), 0);
}

// The last argument chooses between copy (0) and move (1). The result is 0 for success, 1 for a
// source that cannot be read and 2 for a target that cannot be made.
TEST_F(Files, CopyFile) {
    fs::path src = root / "work" / "src.txt", dst = root / "work" / "dst.txt";
    put(src, std::string(5000, 'x'));
    // Two days back, so that equal times afterwards mean the time was carried over; a newly
    // written file would have the present time.
    fs::last_write_time(src, fs::file_time_type::clock::now() - std::chrono::hours(48));
    put(dst, "old");
    EXPECT_EQ(copy_file(src.c_str(), dst.c_str(), 0), 0);
    EXPECT_EQ(slurp(dst), std::string(5000, 'x'));
    EXPECT_EQ(fs::last_write_time(dst), fs::last_write_time(src));
    EXPECT_EQ(copy_file((root / "work" / "missing").c_str(), dst.c_str(), 1), 1);
    EXPECT_EQ(slurp(dst), std::string(5000, 'x'));
    // A target that cannot be made leaves the source, even for a move.
    EXPECT_EQ(copy_file(src.c_str(), (root / "nodir" / "t.txt").c_str(), 1), 2);
    EXPECT_TRUE(fs::exists(src));
    EXPECT_EQ(copy_file(src.c_str(), dst.c_str(), 1), 0);
    EXPECT_FALSE(fs::exists(src));
    // Besides the target nothing may remain in the folder, neither the moved source nor a
    // temporary.
    int others = 0;
    for (auto& e : fs::directory_iterator(root / "work")) others += e.path() != dst;
    EXPECT_EQ(others, 0);
}

// The design uses the cell amp, and saving it as AMP.sch is refused, so the comparison ignores
// case.
TEST_F(Files, SchematicCannotIncludeItself) {
    backup_dir_init();
    ASSERT_EQ(load(data() + "/basic.sch"), DB_DONE);
    // The first instance whose label begins with the base name is not the one at fault.
    for (DesignObject* o = ed_design.objects; o; o = o->next)
        if (o->type == OBJ_INSTANCE && std::string(o->cell->name) == "res") {
            // Gives a res instance a label that starts with the base name, as a decoy: the label
            // is not what makes a schematic contain itself, the cell is.
            nu_free(o->labels->text);
            o->labels->text = string_dup("AMPx");
            break;
        }
    write_design((root / "work" / "AMP.sch").c_str(), nullptr);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Saving operation was not successful as a schematic cannot include itself as a subcircuit.");
    EXPECT_FALSE(fs::exists(root / "work" / "AMP.sch"));
}

// The refused characters are those the format uses itself. A wire end is written as symbol,
// instance and pin with dots between, and blanks separate fields, so an instance name can hold
// neither. A line starting with "_" closes a note.
TEST_F(Files, TextTheFormatCannotHoldIsNotWritten) {
    struct {
        int type;
        const char* text;
    } cases[] = {{OBJ_BOX, "a b"}, {OBJ_INSTANCE, "x.y"}, {OBJ_INSTANCE, "x y"}, {OBJ_NOTE, "_x"},
                 {OBJ_NOTE, "[x"}, {OBJ_NOTE, "#x"},      {OBJ_WIRE, "a b"}};
    fs::path target = root / "work" / "t.sch";
    for (auto& c : cases) {
        clear_design();
        ASSERT_EQ(load(data() + "/basic.sch"), DB_DONE);
        for (DesignObject* o = ed_design.objects; o; o = o->next) {
            // Changes the first object of the kind that has a label; the rest of the design stays
            // writable, so the refusal is due to this text.
            if (o->type != c.type || !o->labels) continue;
            nu_free(o->labels->text);
            o->labels->text = string_dup(c.text);
            break;
        }
        put(target, "kept\n");
        char* full = nullptr;
        EXPECT_EQ(write_sch(target.c_str(), &full, nullptr, nullptr, ed_design.objects, 0), WRITE_CANT_WRITE) << c.text;
        nu_free(full);
        EXPECT_NE(std::string(write_error_text()).find(c.text), std::string::npos);
        // The refusal comes without touching the file that was there.
        EXPECT_EQ(slurp(target), "kept\n") << c.text;
        EXPECT_EQ(sch_text_unwritable(c.type, c.text) != nullptr, true);
    }
    // In a note the three signs are refused at the start of the text, not further in. An instance
    // name may contain "#".
    EXPECT_EQ(sch_text_unwritable(OBJ_NOTE, "a_b [c] #d"), nullptr);
    EXPECT_EQ(sch_text_unwritable(OBJ_INSTANCE, "U#1"), nullptr);
}

// Time moves only through the manual clock. An unmodified design is polled at 0 and 30000 ms
// without a backup. Once it is modified, 60000 is the first tick, 89999 is too early and 90000
// makes the backup, so the tick before the change did not count.
TEST_F(Files, AutomaticBackupOnTheTickClock) {
    plat::ManualClock clock;
    backup_dir_init();
    ASSERT_EQ(load(data() + "/hier.sch"), DB_DONE);
    // The backup is named after this base name, with ".sch" added.
    builtin_set_text(&ed_vars.basename, "hier");
    ed_vars.autotime = 1;  // two ticks of 30 s
    arm_autobackup();
    autobackup_timer_poll();
    clock.advance(30000);
    autobackup_timer_poll();
    EXPECT_FALSE(fs::exists(bak() / "hier.sch"));  // not modified
    ed_design.modified = 1;
    int locks = 0;
    // Counts the locks and ignores the unlocks, so the number equals the backups made.
    ed_hooks().lock_menu = [&](bool on) { locks += on ? 1 : 0; };
    clock.advance(30000);
    autobackup_timer_poll();  // the first of two ticks
    EXPECT_FALSE(fs::exists(bak() / "hier.sch"));
    clock.advance(29999);
    autobackup_timer_poll();
    EXPECT_FALSE(fs::exists(bak() / "hier.sch"));
    clock.advance(1);
    autobackup_timer_poll();
    ASSERT_TRUE(fs::exists(bak() / "hier.sch"));
    EXPECT_NE(out.find("\nPlease wait, design backup in progress ..."), std::string::npos);
    EXPECT_EQ(locks, 1);
    EXPECT_EQ(ed_design.modified, 1);  // a backup is not a save
    // Over an existing backup, and not while the editor is locked or backups are off.
    clock.advance(60000);
    // One poll after a full minute is enough for both ticks. The design still counts as modified,
    // so it is backed up again.
    autobackup_timer_poll();
    EXPECT_EQ(locks, 2);
    EXPECT_EQ(leftover_temporaries(), 0);
    ed_vars.autobackup = VAR_NO;
    clock.advance(60000);
    autobackup_timer_poll();
    EXPECT_EQ(locks, 2);
}

TEST_F(Files, PasteFileLeavesInstancePropertiesOut) {
    backup_dir_init();
    ASSERT_EQ(load(data() + "/basic.sch"), DB_DONE);
    // Selects instances that have properties; with others, the missing property lines below would
    // prove nothing.
    for (DesignObject* o = ed_design.objects; o; o = o->next)
        if (o->type == OBJ_INSTANCE && o->props) select_add(o, &ed_design.selection);
    write_paste_file();
    std::string text = slurp(root / "home" / "%copy.sch");
    EXPECT_NE(text.find("use amp 84 120 100 0 U#1\nxform 0 100 100\n"), std::string::npos) << text;
    // Property lines start with "p ", and the newline in front keeps the search from matching
    // inside a line.
    EXPECT_EQ(text.find("\np "), std::string::npos) << text;
    EXPECT_EQ(is_writing_paste(), 0);
}

// ---------------------------------------------------------------------------------------
// Symbol files

TEST_F(Files, SymbolOfTheSchematic) {
    ASSERT_EQ(load(data() + "/hier.sch"), DB_DONE);
    // The output connector becomes "GND!" at the bottom of the design.
    for (DesignObject* o = ed_design.objects; o; o = o->next)
        if (o->labels && std::string(o->labels->text) == "OUT1") {
            // Moved by -80 and -200 first, then renamed. The new label no longer matches, so the
            // loop does not take the object again.
            db_transform(o, 0, 0, -80, -200, 0, 0, 0);
            nu_free(o->labels->text);
            o->labels->text = string_dup("GND!");
        }
    ASSERT_EQ(write_symbol_from_design("hier", 0, 0, 64, 96, ed_design.objects), 0);
    EXPECT_EQ(slurp(root / "work" / "hier.sym"), slurp(data() + "/hier.golden.sym"));
    // And it reads back as a symbol with those two pins.
    SymbolItem* items = nullptr;
    PropertyRecord* attrs = nullptr;
    int bbox[4];
    char* full = nullptr;
    ASSERT_EQ(read_symbol((root / "work" / "hier.sym").c_str(), &full, &items, &attrs, bbox, nullptr, SYM_QUIET),
              DB_DONE);
    nu_free(full);
    int ports = 0, iports = 0;
    for (SymbolItem* i = items; i; i = i->next) {
        ports += i->kind == ITEM_PORT;
        iports += i->kind == ITEM_IPORT;
    }
    // The two connectors come back as different kinds, one ITEM_PORT and one ITEM_IPORT.
    EXPECT_EQ(ports, 1);
    EXPECT_EQ(iports, 1);
    EXPECT_STREQ(attrs->name, "Inst_name");
    // The height passed to the writer above.
    EXPECT_EQ(bbox[3], 96);
    free_item_list(items);
    free_property_list(attrs);
}

// The expected positions are multiples of 16. Three pins on a height of 96 are 32 apart from 16
// on; two on 100 are 48 apart, not 50; a single pin on 20 is at 16.
TEST_F(Files, PinsSpreadAlongTheBox) {
    struct {
        int pins, height;
        std::vector<int> ys;
    } cases[] = {{3, 96, {16, 48, 80}}, {1, 20, {16}}, {2, 100, {16, 64}}};
    for (auto& c : cases) {
        clear_design();
        std::string sch = "[schematic2]\nver 40\n[cell use]\n";
        // The connectors are 10 apart in the design and in the order of their names, so P0 must
        // come first on the box whatever the distances were.
        for (int i = 0; i < c.pins; ++i)
            sch += "use conn 0 0 100 0 P" + std::to_string(i) + "\nxform 0 0 " + std::to_string(i * 10) + "\n";
        sch += "use res 0 0 100 0 R1\nxform 0 200 0\n";
        put(root / "work" / "s.sch", sch);
        ASSERT_EQ(load((root / "work" / "s.sch").string()), DB_DONE) << out;
        ASSERT_EQ(write_symbol_from_design("s", 0, 0, 40, c.height, ed_design.objects), 0);
        std::string text = slurp(root / "work" / "s.sym");
        for (std::size_t i = 0; i < c.ys.size(); ++i) {
            std::string y = std::to_string(c.ys[i]);
            std::string line = "port 0 " + y + " 100 0 P" + std::to_string(i) + " symbol 1 0 " + y + " 0\n";
            EXPECT_NE(text.find(line), std::string::npos) << text;
        }
    }
}

TEST_F(Files, UserBlockSymbolAndItsQuestion) {
    ASSERT_EQ(load(data() + "/basic.sch"), DB_DONE);
    CellDefinition* amp = cell_find("amp");
    fs::path file = root / "work" / "blk.sym";
    nu_free(amp->path);
    amp->path = string_dup((root / "work" / "blk").c_str());
    std::string asked;
    std::string answer = "n";
    // Answers at once through the first callback. The answer is read at that moment, so changing
    // the string changes the next reply.
    ed_hooks().ask_text = [&](const char* prompt, const char* def, const char*, EdTextHook done, EdTextHook) {
        asked = prompt;
        EXPECT_STREQ(def, "n");
        done(answer.c_str());
    };
    // Set by hand to make the next write put out the symbol. The write leaves it at 0, so it is
    // set again before each later one.
    amp->written = 1;
    write_text(root / "work" / "d.sch");  // a new file: written without a question
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(amp->written, 0);
    EXPECT_EQ(slurp(file), slurp(data() + "/block.golden.sym"));
    put(file, "mine\n");
    amp->written = 1;
    write_text(root / "work" / "d.sch");
    EXPECT_EQ(asked, "\aSymbol file 'amp' already exists, overwrite [n]? ");
    EXPECT_EQ(slurp(file), "mine\n");
    // A whole word with a capital is accepted as consent too, not just the letter shown in the
    // prompt.
    answer = "Yes";
    amp->written = 1;
    write_text(root / "work" / "d.sch");
    EXPECT_EQ(slurp(file), slurp(data() + "/block.golden.sym"));
}

TEST_F(Files, SymbolArcsOutsideTheRangeOrTurningManyTimes) {
    SymbolItem* items = nullptr;
    PropertyRecord* attrs = nullptr;
    int bbox[4];
    // A centre and radius whose sum leaves an int is refused.
    put(root / "work" / "far.sym", "[symbol2]\na 0 2000000000 0 0 0 360\n");
    // 2000000000 alone still fits an int, whose largest value is 2147483647, but twice that does
    // not. The refusal is therefore about the sum and not about reading the number.
    EXPECT_EQ(std::string(read_symbol("far", nullptr, &items, &attrs, bbox, nullptr, SYM_QUIET)), READ_BAD_ENTRY);
    EXPECT_NE(out.find("Bad entry in file: a 0 2000000000 0 0 0 360"), std::string::npos) << out;
    // Ten thousand turns have the shape of one: centre, start, end and the four extremes.
    for (const char* ext : {"360", "3600000"}) {
        SCOPED_TRACE(ext);
        put(root / "work" / "turns.sym", std::string("[symbol2]\na 0 0 0 10 1 ") + ext + "\n");
        ASSERT_EQ(read_symbol("turns", nullptr, &items, &attrs, bbox, nullptr, SYM_QUIET | SYM_UNIQ), DB_DONE);
        ASSERT_NE(items, nullptr);
        EXPECT_EQ(point_count(items->points), 7);
        free_item_list(items);
        free_property_list(attrs);
        // The lists are freed, so the pointers are cleared before the next round hands them to the
        // reader.
        items = nullptr;
        attrs = nullptr;
    }
}

TEST_F(Files, AttributeOrderTable) {
    put(root / "work" / "ord.sym",
        "[symbol2]\nbbox 0 0 10 10\n[attributes]\np 0 0 50 0 1 a:1\np 0 0 50 0 1 b:2\n"
        "[layers]\nr 0 0 0 10 10\n");
    // The table has the symbol's base name and lies beside it. Its numbers go to the attributes in
    // file order: a gets 7 and b gets 3, while the 9 finds no attribute and does no harm.
    put(root / "work" / "ord.tbl", "7\n3\n9\n");
    SymbolItem* items = nullptr;
    PropertyRecord* attrs = nullptr;
    int bbox[4];
    int has_attr = 0;
    ASSERT_EQ(read_symbol("ord", nullptr, &items, &attrs, bbox, &has_attr, SYM_QUIET), DB_DONE);
    EXPECT_EQ(has_attr, 1);
    ASSERT_TRUE(attrs && attrs->next);
    EXPECT_EQ(attrs->order, 7);
    EXPECT_EQ(attrs->next->order, 3);
    free_item_list(items);
    free_property_list(attrs);
    put(root / "work" / "empty.sym", "[symbol2]\nbbox 0 0 1 1\n");
    // A box alone is not content. The same file passes with SYM_UNIQ, so the caller's flags decide
    // whether an empty symbol is an error.
    EXPECT_EQ(std::string(read_symbol("empty", nullptr, &items, &attrs, bbox, nullptr, SYM_QUIET)), READ_NO_CONTENT);
    EXPECT_EQ(read_symbol("empty", nullptr, &items, &attrs, bbox, nullptr, SYM_QUIET | SYM_UNIQ), DB_DONE);
}
