// Circuit files: the names derived from a circuit's path, the line-end form kept from reading to
// saving, and the refusals and faults that must leave a circuit file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "circuit.h"
#include "faults.h"
#include "jqstate.h"

using namespace jq;
namespace fs = std::filesystem;

namespace {

// Takes circuit files through a round trip on the real disk, in a folder made for each test and
// removed after it. CheckTextFormat tells the line ends, ReadCircuitText gives the text with plain
// newlines, and SaveCircuitText needs both to write the file back in its own form. Refusals come
// back as false with a message for the user, and the tests then compare the bytes on the disk with
// those from before the save.
class CircuitFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process number keeps two runs at the same time out of each other's folder.
        dir = fs::temp_directory_path() / ("jq_circuit_" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // Most tests make no ro.sph; the error code keeps its absence from throwing.
        fs::permissions(dir / "ro.sph", fs::perms::owner_all, ec);
        fs::remove_all(dir);
    }
    std::string Path(const std::string& name) const { return (dir / name).string(); }
    fs::path dir;
};

TEST_F(CircuitFiles, NamesLieBesideTheCircuit) {
    const CircuitNames a = NamesOf("/work/a/lev_top.sph"), b = NamesOf("/work/b/lev_top.sph");
    EXPECT_EQ(a.base, "lev_top");
    EXPECT_EQ(a.shortName, "lev_top.sph");
    EXPECT_EQ(a.backup, "/work/a/lev_top.bak");
    EXPECT_EQ(a.report, "/work/a/lev_top.xrdio");
    EXPECT_EQ(a.signal, "/work/a/lev_top.sig");
    // Two circuits of one name in different folders keep their backups apart.
    EXPECT_NE(a.backup, b.backup);
    // With no folder and no ending in the path, ".bak" is simply added.
    EXPECT_EQ(NamesOf("plain").backup, "plain.bak");
}

TEST_F(CircuitFiles, BothLineEndsLoadAndSaveInTheFormTheFileHad) {
    const struct {
        const char* name;
        std::string bytes;
        // One bare newline is enough for LF, whether it comes first or after a CRLF, and an empty
        // file is LF too. Saving then gives every line that one form, so "mixed.sph" loses its
        // carriage return.
        LineEnds ends;
        std::string saved;  // what saving the text back writes
    } rows[] = {
        {"lf.sph", "SYS\nA: RES 1 2\nEND\n", LineEnds::LF, "SYS\nA: RES 1 2\nEND\n"},
        {"crlf.sph", "SYS\r\nA: RES 1 2\r\nEND\r\n", LineEnds::CRLF, "SYS\r\nA: RES 1 2\r\nEND\r\n"},
        {"first.sph", "\nSYS\r\nEND\r\n", LineEnds::LF, "\nSYS\nEND\n"},
        {"mixed.sph", "SYS\r\nEND\n", LineEnds::LF, "SYS\nEND\n"},
        {"empty.sph", "", LineEnds::LF, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        brvtest::WriteAll(Path(r.name), r.bytes);
        // Starts as CRLF, so the LF rows pass only if the check really writes its answer.
        LineEnds ends = LineEnds::CRLF;
        EXPECT_EQ(CheckTextFormat(Path(r.name), &ends), 1);
        EXPECT_EQ(ends, r.ends);
        std::string text, message;
        ASSERT_TRUE(ReadCircuitText(Path(r.name), &text, &message)) << message;
        // Carriage returns stay out of the text in memory; saving puts them back from `ends`.
        EXPECT_EQ(text.find('\r'), std::string::npos);
        ASSERT_TRUE(SaveCircuitText(Path(r.name), text, ends, &message)) << message;
        EXPECT_EQ(brvtest::ReadAll(Path(r.name)), r.saved);
    }
    LineEnds ends = LineEnds::CRLF;
    // A circuit not yet saved, or not on the disk, passes the check like a good file.
    EXPECT_EQ(CheckTextFormat(kUntitled, &ends), 1);
    EXPECT_EQ(CheckTextFormat(Path("missing.sph"), &ends), 1);
}

TEST_F(CircuitFiles, ATextTheEditorCannotHoldIsRefusedAloud) {
    // One character over the limit, with no line ends that could be discounted.
    brvtest::WriteAll(Path("big.sph"), std::string(kEditorLimit + 1, 'x'));
    std::string text, message;
    EXPECT_FALSE(ReadCircuitText(Path("big.sph"), &text, &message));
    EXPECT_NE(message.find("big.sph is too large"), std::string::npos) << message;
    EXPECT_NE(message.find("524287"), std::string::npos) << message;
    // Its line ends do not count against the editor.
    std::string fits;
    while (fits.size() + 3 <= kEditorLimit) fits += "ab\r\n";
    // Each line is four bytes on the disk but three in the editor. With a limit of 524287 the loop
    // stops at 524288 bytes, over the limit, while the text without carriage returns is 393216
    // characters.
    brvtest::WriteAll(Path("fits.sph"), fits);
    EXPECT_TRUE(ReadCircuitText(Path("fits.sph"), &text, &message)) << message;
    EXPECT_FALSE(ReadCircuitText(Path("missing.sph"), &text, &message));
    EXPECT_EQ(message, "Cannot open " + Path("missing.sph"));
}

TEST_F(CircuitFiles, AReadOnlyCircuitIsNotWrittenAndTheUserIsTold) {
    // Written first, as the mode set next takes the write permission away.
    brvtest::WriteAll(Path("ro.sph"), "SYS\nEND\n");
    ::chmod(Path("ro.sph").c_str(), 0444);
    std::string message;
    EXPECT_FALSE(SaveCircuitText(Path("ro.sph"), "changed\n", LineEnds::LF, &message));
    EXPECT_EQ(message, "This circuit file is marked as Read Only.\nTurn off Read Only attribute to continue.");
    EXPECT_EQ(brvtest::ReadAll(Path("ro.sph")), "SYS\nEND\n");
}

// On a read-only mount there is no attribute to turn off: the user reads what the system says.
TEST_F(CircuitFiles, ACircuitOnAReadOnlyMountSaysSo) {
    brvtest::ReadOnlyMount mount;
    if (!mount.real()) GTEST_SKIP() << "no mount allowed here";
    const std::string file = mount.file("held.sph");
    brvtest::WriteAll(file, "SYS\nEND\n");
    // Sealing comes after the file is written, since nothing can be put on the mount from then on.
    ASSERT_TRUE(mount.Seal());
    std::string message;
    EXPECT_FALSE(SaveCircuitText(file, "changed\n", LineEnds::LF, &message));
    EXPECT_EQ(message, "Cannot save " + file + ": Read-only file system\nThe file on the disk is as it was.");
    EXPECT_EQ(brvtest::ReadAll(file), "SYS\nEND\n");
}

TEST_F(CircuitFiles, AFailedSaveLeavesTheEarlierFileWhole) {
    brvtest::FullFolder dev;
    ASSERT_FALSE(dev.path().empty());
    const std::string file = dev.file("chain.sph");
    brvtest::WriteAll(file, "SYS\r\nEND\r\n");
    std::string text(4000, 'a');
    // Newlines at 80, 160 and so on to 3920 make 49 line ends, each a byte longer when written as
    // CRLF.
    for (size_t i = 80; i < text.size(); i += 80) text[i] = '\n';
    brvtest::ExpectFaultsLoseNothing(dev, file, [&] {
        std::string message;
        // The result is handed back to the fault helper. The message is looked at only after a
        // failure, when it has to say that the earlier file still stands.
        const bool ok = SaveCircuitText(file, text, LineEnds::CRLF, &message);
        if (!ok) { EXPECT_NE(message.find("The file on the disk is as it was."), std::string::npos) << message; }
        return ok;
    });
}

}  // namespace
