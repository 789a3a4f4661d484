#pragma once
// A netlister run under the faults it must survive, for the run tests of both netlisters.
#include "faults.h"
#include "nltest.h"

namespace nltest {

// A netlister run on the fixture `top` under the faults it must survive: killed in the middle,
// a file-size limit and a full device. Each time the outputs of the earlier good run stay as
// they were, the cause is reported and the run fails; the next good run leaves no temporary.
inline void ExpectOutputsSurviveFaults(int (*entry)(int, char**), const char* program, const std::string& top,
                                       const std::vector<std::string>& outputs) {
    brvtest::FullFolder dev(2048);
    fs::copy(Fixtures(), dev.path(), fs::copy_options::recursive);
    const fs::path old = fs::current_path();
    fs::current_path(dev.path());
    auto run = [&] {
        std::vector<std::string> args = {program, top + ".sch"};
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        return entry(int(args.size()), argv.data());
    };
    ASSERT_GE(run(), 0);
    std::vector<std::string> earlier;
    for (const std::string& o : outputs) earlier.push_back(Slurp(o));
    auto expect_kept = [&](const char* fault) {
        for (size_t i = 0; i < outputs.size(); ++i)
            EXPECT_EQ(Slurp(outputs[i]), earlier[i]) << fault << ": " << outputs[i];
    };

    EXPECT_TRUE(brvtest::KilledMidWrite([&] { return run() & 0xff; }, 0));
    expect_kept("killed");

    ProgramRun r = RunProgram(program, {top + ".sch"}, 64);
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find(strerror(EFBIG)), std::string::npos) << r.err;
    expect_kept("size limit");

    dev.Fill();
    if (dev.real()) {
        r = RunProgram(program, {top + ".sch"});
    } else {
        ::testing::internal::CaptureStderr();
        r.status = run() < 0 ? 255 : 0;
        r.err = ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(r.status, 255);
    EXPECT_NE(r.err.find(strerror(ENOSPC)), std::string::npos) << r.err;
    expect_kept("full device");

    dev.Free();
    EXPECT_GE(run(), 0);
    expect_kept("after the faults");
    EXPECT_EQ(brvtest::CountTemporaries(dev.path()), 0);
    fs::current_path(old);
}

}  // namespace nltest
