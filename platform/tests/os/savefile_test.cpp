/*
 * Drives SaveFile and SaveFileContents through good and failing saves and checks that the target
 * holds either its earlier text or the whole new one. A save opens a temporary in the target's
 * folder and collects the writes there; Commit puts the result in the target's place, and leaving
 * the scope without Commit drops it. Helpers bring the trouble: a full device, a size limit, a
 * killed writer, a read-only mount. Many tests also count temporaries, since a leftover is a
 * failure too.
 */
#include "plat/savefile.h"

#include "plat/profile.h"
#include "plat/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "faults.h"
#include "os_fixture.h"

using namespace plat;
using brvtest::CountTemporaries;
using brvtest::ReadAll;
using brvtest::WriteAll;

namespace {

class Save : public TempHome {
protected:
    void SetUp() override {
        TempHome::SetUp();
        file = root + "/d.sch";
        WriteAll(file, "earlier\n");
    }
    static unsigned Mode(const std::string& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
    // Folders of allowed names that together pass the system's path limit.
    static std::string LongFolders() {
        // Each round adds 201 characters: 20 rounds give 4020, so a 21st runs and the result is
        // 4221 long. That passes the 4096 of Linux while each name stays below 255.
        std::string s;
        while (s.size() < 4200) s += "/" + std::string(200, 'p');
        return s;
    }
    std::string file;
};

TEST_F(Save, ReplacesWholeAndLeavesNoTemporary) {
    SaveFile f(file);
    ASSERT_TRUE(f.Open());
    EXPECT_EQ(ReadAll(file), "earlier\n");  // nothing changes before the commit
    EXPECT_TRUE(f.Write("new text\n"));
    std::fprintf(f.Stream(), "%d lines\n", 2);
    ASSERT_TRUE(f.Commit()) << f.Error();
    EXPECT_EQ(ReadAll(file), "new text\n2 lines\n");
    EXPECT_EQ(CountTemporaries(root), 0);
}

TEST_F(Save, AbandonedSaveKeepsTheEarlierFile) {
    {
        SaveFile f(file);
        ASSERT_TRUE(f.Open());
        f.Write("half");
    }
    EXPECT_EQ(ReadAll(file), "earlier\n");
    EXPECT_EQ(CountTemporaries(root), 0);
}

TEST_F(Save, RefusesWhatCannotBeSaved) {
    // The folder accepts new files, so swapping in a new one would work; the refusal has to come
    // from the file's own mode.
    const std::string ro = root + "/ro.sch";
    WriteAll(ro, "keep");
    ::chmod(ro.c_str(), 0444);
    ::mkdir((root + "/dir").c_str(), 0755);
    ::mkdir((root + "/rodir").c_str(), 0555);
    // err is checked twice: as the number from SaveRefusal and as the system's text for it from
    // the save itself. The long single name below has 256 + 4 = 260 characters, over the usual
    // limit of 255.
    struct Case {
        std::string path;
        int err;
    } cases[] = {
        {ro, EACCES},
        {root + "/dir", EISDIR},
        {root + "/rodir/new.sch", EACCES},
        {root + "/missing/new.sch", ENOENT},
        {root + "/" + std::string(256, 'n') + ".sch", ENAMETOOLONG},
        {root + LongFolders() + "/a.sch", ENAMETOOLONG},
        {"", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 80));
        EXPECT_EQ(SaveRefusal(c.path), c.err);
        std::string why;
        EXPECT_FALSE(SaveFileContents(c.path, "x", &why));
        EXPECT_EQ(why, std::strerror(c.err));
    }
    EXPECT_EQ(ReadAll(ro), "keep");
    EXPECT_EQ(Mode(ro), 0444u);
}

// A read-only mount is said as the system says it, for a new file and for one that exists.
TEST_F(Save, ARefusalOnAReadOnlyMountSaysSo) {
    brvtest::ReadOnlyMount mount;
    if (!mount.real()) GTEST_SKIP() << "no mount allowed here";
    // The file has to be written before Seal, after which the mount takes no more writes.
    WriteAll(mount.file("held.sch"), "keep");
    ASSERT_TRUE(mount.Seal());
    for (const std::string& path : {mount.file("held.sch"), mount.file("new.sch")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(SaveRefusal(path), EROFS);
        std::string why;
        EXPECT_FALSE(SaveFileContents(path, "x", &why));
        EXPECT_EQ(why, std::strerror(EROFS));
    }
    EXPECT_EQ(ReadAll(mount.file("held.sch")), "keep");
}

TEST_F(Save, KeepsPermissionsOrFollowsTheUmask) {
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(SaveFileContents(file, "a"));
    EXPECT_EQ(Mode(file), 0640u);
    // A new file gets 0666 less the mask: 022 gives 0644, 002 gives 0664, 077 gives 0600. The
    // names use the mask in decimal, new18, new2 and new63, so each file is new.
    for (mode_t mask : {022, 002, 077}) {
        // The umask belongs to the whole process and is put back in each round. The checks in
        // between are EXPECT, because a failing ASSERT would return with the mask still changed.
        const mode_t old = ::umask(mask);
        const std::string n = root + "/new" + std::to_string(mask);
        EXPECT_TRUE(SaveFileContents(n, "b"));
        EXPECT_EQ(Mode(n), 0666u & ~mask) << mask;
        ::umask(old);
    }
}

TEST_F(Save, WritesThroughASymbolicLink) {
    ::mkdir((root + "/real").c_str(), 0755);
    WriteAll(root + "/real/t.ini", "old");
    ASSERT_EQ(::symlink("real/t.ini", (root + "/link.ini").c_str()), 0);
    ASSERT_TRUE(SaveFileContents(root + "/link.ini", "new"));
    char buf[64] = {};
    // readlink succeeds just on a link, so this shows that the save replaced the file behind the
    // link and not the link itself.
    EXPECT_GT(::readlink((root + "/link.ini").c_str(), buf, sizeof buf), 0);
    EXPECT_EQ(ReadAll(root + "/real/t.ini"), "new");
}

TEST_F(Save, FullDeviceKeepsTheEarlierFile) {
    brvtest::FullFolder dev(64);
    const std::string f = dev.file("d.sch");
    WriteAll(f, "earlier\n");
    dev.Fill();
    SaveFile s(f);
    // Either Open or Commit may report the full device, so ok joins the two. The result of fputs
    // is not looked at, which leaves a failed stream write for Commit to report.
    bool ok = s.Open();
    const std::string big(200000, 'x');
    std::fputs(big.c_str(), s.Stream());
    ok = ok && s.Commit();
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.ErrorCode(), ENOSPC);
    EXPECT_EQ(ReadAll(f), "earlier\n");
    // s is still alive, so the failed save has removed its temporary without help from the
    // destructor.
    EXPECT_EQ(CountTemporaries(dev.path()), 0);
}

TEST_F(Save, FileSizeLimitFailsTheWriteInsteadOfKilling) {
    // 10000 bytes run into the limit of 4096, where the system by default ends the process with
    // SIGXFSZ. The code 7 stands for the expected EFBIG, 0 for a save that went through, 1 for
    // another error.
    const int code = brvtest::UnderSizeLimit(4096, [&] {
        std::string why;
        const bool ok = SaveFileContents(file, std::string(10000, 'y'), &why);
        return ok ? 0 : why == std::strerror(EFBIG) ? 7 : 1;
    });
    EXPECT_EQ(code, 7);
    EXPECT_EQ(ReadAll(file), "earlier\n");
    EXPECT_EQ(CountTemporaries(root), 0);
}

TEST_F(Save, KilledWriterLeavesTheFileAndItsTemporaryGoesAtTheNextSave) {
    EXPECT_TRUE(brvtest::KilledMidWrite([&] {
        SaveFile f(file);
        if (!f.Open()) return 1;
        f.Write(std::string(5000, 'a'));
        f.Write(std::string(5000, 'b'));
        return f.Commit() ? 0 : 2;
    }));
    EXPECT_EQ(ReadAll(file), "earlier\n");
    EXPECT_EQ(CountTemporaries(root), 1);
    // A save in progress elsewhere holds its temporary; only the dead writer's goes.
    SaveFile live(file);
    // Open clears the dead writer's temporary and makes its own, so the count stays at 1.
    ASSERT_TRUE(live.Open());
    live.Write("live");
    EXPECT_EQ(CountTemporaries(root), 1);
    // This save finishes while live is open and must leave live's temporary alone. live commits
    // later, so its text replaces "next".
    ASSERT_TRUE(SaveFileContents(file, "next"));
    EXPECT_EQ(CountTemporaries(root), 1);
    ASSERT_TRUE(live.Commit());
    EXPECT_EQ(ReadAll(file), "live");
    EXPECT_EQ(CountTemporaries(root), 0);
}

// A file of several megabytes is synced in the background as it grows: every way a save ends
// waits for that sync, so the descriptor it hands over or closes is never one still in use.
TEST_F(Save, LargeFileEndsWholeHoweverTheSaveEnds) {
    std::string big(5 << 20, 0);
    // The pattern repeats every 23 bytes and 300000 leaves 11 when divided by 23, so a piece that
    // lands one step off changes the content.
    for (size_t i = 0; i < big.size(); ++i) big[i] = char('a' + i % 23);
    enum End { kCommit, kStayOpen, kCancel, kRelease };
    for (End end : {kCommit, kStayOpen, kCancel, kRelease}) {
        SCOPED_TRACE(end);
        WriteAll(file, "earlier\n");
        SaveFile f(file);
        ASSERT_TRUE(f.Open());
        // Out of order, as the results store writes: the tail first, then the rest in pieces.
        ASSERT_TRUE(f.WriteAt(4 << 20, big.data() + (4 << 20), big.size() - (4 << 20)));
        // 4 << 20 is 4194304: 13 pieces of 300000 and a last one of 294304, cut by min to stop
        // where the tail begins.
        for (size_t at = 0; at < size_t(4 << 20); at += 300000)
            ASSERT_TRUE(f.WriteAt((long long)at, big.data() + at, std::min<size_t>(300000, (4 << 20) - at)));
        const std::string temp = f.TempName();
        int fd = -1;
        switch (end) {
        case kCommit:
            ASSERT_TRUE(f.Commit()) << f.Error();
            EXPECT_EQ(ReadAll(file), big);
            break;
        case kStayOpen:
            // The caller now owns an open descriptor of the committed file: a byte written through
            // it appears in the file, and a successful close shows that the save had not closed
            // it.
            ASSERT_TRUE(f.Commit(&fd)) << f.Error();
            EXPECT_EQ(::pwrite(fd, "!", 1, 0), 1);
            EXPECT_EQ(::close(fd), 0);
            EXPECT_EQ(ReadAll(file), "!" + big.substr(1));
            break;
        case kCancel:
            f.Cancel();
            EXPECT_EQ(ReadAll(file), "earlier\n");
            break;
        case kRelease:
            // The descriptor is fetched first, because Release gives up both it and the temporary.
            // The test then has to close the one and unlink the other, or the count below would
            // not be 0.
            fd = f.Descriptor();
            f.Release();
            EXPECT_EQ(::pwrite(fd, "!", 1, 0), 1);
            EXPECT_EQ(::close(fd), 0);
            EXPECT_EQ(ReadAll(temp), "!" + big.substr(1));
            ::unlink(temp.c_str());
            EXPECT_EQ(ReadAll(file), "earlier\n");
            break;
        }
        EXPECT_EQ(CountTemporaries(root), 0);
    }
}

// A device that fills while a large file is being synced behind the writer.
TEST_F(Save, LargeFileOnADeviceThatFillsKeepsTheEarlierFile) {
    brvtest::FullFolder dev(3 << 10);
    const std::string f = dev.file("d.sig");
    WriteAll(f, "earlier\n");
    // Without a small device of its own the writes fail where it would be full.
    if (!dev.real())
        plat::testing::SetSaveWriteHook([](long long at, size_t n) { return at + n > (3 << 20) ? ENOSPC : 0; });
    SaveFile s(f);
    ASSERT_TRUE(s.Open());
    // 32 pieces of 256 KiB ask for 8 MiB. Under the hook 12 pieces make exactly 3 MiB and still
    // fit; the 13th is the first to go over.
    const std::string piece(256 << 10, 'x');
    bool wrote = true;
    for (int i = 0; i < 32 && wrote; ++i) wrote = s.Write(piece);
    EXPECT_FALSE(wrote);
    EXPECT_FALSE(s.Commit());
    EXPECT_EQ(s.ErrorCode(), ENOSPC);
    EXPECT_EQ(ReadAll(f), "earlier\n");
    EXPECT_EQ(CountTemporaries(dev.path()), 0);
}

// The writers of the layer itself: the profile functions and the registry's user part.
TEST_F(Save, ProfileAndRegistryWritersLoseNothing) {
    brvtest::FullFolder dev(256);
    const std::string ini = dev.file("p.ini");
    WriteAll(ini, "[s]\nk=earlier\n");
    int n = 0;
    brvtest::ExpectFaultsLoseNothing(dev, ini, [&] {
        // The counter makes each value differ from the one before, so a run that saves really
        // changes the file.
        const std::string v = std::string(600, 'v') + std::to_string(++n);
        return WritePrivateProfileString("s", "k", v.c_str(), ini.c_str()) != 0;
    });

    const std::string user = dev.file("user.reg");
    // The user file moves to the small device before the key is made, so the writes under test go
    // there.
    SetRegistryFiles(root + "/machine.reg", user);
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_CURRENT_USER, "Software\\T", 0, nullptr, 0, 0, nullptr, &key, nullptr), 0);
    ASSERT_EQ(RegSetValueEx(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>("earlier"), 8), 0);
    brvtest::ExpectFaultsLoseNothing(dev, user, [&] {
        const std::string v = std::string(600, 'r') + std::to_string(++n);
        return RegSetValueEx(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(v.c_str()), DWORD(v.size() + 1)) == 0;
    });
    RegCloseKey(key);
}

}  // namespace
