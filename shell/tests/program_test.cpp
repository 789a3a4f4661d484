// The program started from a terminal where nothing can be shown: it says why and fails; a
// command script run there goes through to its end with nobody to answer its boxes.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace {

struct Outcome {
    std::string output;
    int status = -1;
};

// The program in a home of its own, made here or given (and then kept), with the environment
// and arguments given, started in the home or in its folder `from`; `prepare` fills the home
// first. A run that does not end by itself is ended after `bound` seconds (status 124).
Outcome Start(const std::string& env, const std::string& args = "", void (*prepare)(const std::string& home) = nullptr,
              const std::string& given = "", int bound = 300, const std::string& from = "") {
    char home[] = "/tmp/brvprogXXXXXX";
    const std::string dir = given.empty() ? std::string(mkdtemp(home)) : given;
    if (prepare) prepare(dir);
    const std::string cmd = "cd " + dir + "/" + from +
                            " && env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME=" + dir +
                            " BREVINOR_CONFIG_HOME=" + dir + "/config " + env + " timeout -k 10 " +
                            std::to_string(bound) + " " BRV_BINARY_DIR "/bin/brevinor " + args + " 2>&1";
    Outcome r;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p)) r.output += buf;
        const int st = pclose(p);
        r.status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    }
    if (given.empty()) std::system(("rm -rf " + dir).c_str());
    return r;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

const char kCircuit[] =
    "SYS\nL1: IND 1 2 L=8nH\nC1: CAP 2 0 C=3.2pF\nF: 2POR 1 2\nEND\nSOURCE\nSRC: FREQ STEP 1GHZ 2GHZ 0.5GHZ\nEND\n";

// A script whose first lines fail each their own way before the last one analyses a circuit.
void Script(const std::string& home) {
    const std::string work = home + "/work";
    std::system(("mkdir -p " + work).c_str());
    Write(work + "/c.sph", std::string(kCircuit) + "OUT\nPRI F SdB\nEND\n");
    // More than the circuit editor holds.
    std::string big = "SYS\n";
    while (big.size() < 600000) big += "* " + std::string(76, 'x') + "\n";
    Write(work + "/big.sph", big + "END\n");
    // A print request for "K", whose only definition is a variable.
    Write(work + "/k.sph", "K: 4000\n" + std::string(kCircuit) + "OUT\nPRI K SdB\nEND\n");
    Write(work + "/run.cmd",
          "ANALYZE FILE=nosuch.sph\nANALYZE FILE=bad.txq\nANALYZE FILE=big.sph\nANALYZE FILE=k.sph\n"
          "ANALYZE FILE=c.sph\n");
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace

TEST(Program, WithoutADisplayItSaysSoAndFails) {
    struct Case {
        const char* env;
        const char* message;
    } cases[] = {
        {"", "brevinor: cannot open display (DISPLAY is not set)"},
        {"DISPLAY=:79", "brevinor: cannot open display :79"},  // named, but nobody there
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.env);
        const Outcome r = Start(c.env);
        EXPECT_EQ(r.status, 1) << r.output;
        EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;
    }
}

// With the offscreen platform and with no display at all, the script's every box goes to the
// standard error stream with the answer taken, the circuit after them is analysed, and the run
// ends by itself saying by its status that something failed.
TEST(Program, AScriptWithNobodyToAnswerGoesToItsEndAndFails) {
    for (const char* env : {"QT_QPA_PLATFORM=offscreen", ""}) {
        SCOPED_TRACE(*env ? env : "no display");
        char dir[] = "/tmp/brvprogXXXXXX";
        const std::string home = mkdtemp(dir);
        const Outcome r = Start(env, "-P " + home + "/work -C " + home + "/work/run.cmd", Script, home);
        const std::string work = home + "/work/";
        EXPECT_EQ(r.status, 1) << r.output;
        for (const std::string& box : {
                 "[Brevinor] File '" + work + "nosuch.sph' was not found. => OK",
                 "[Brevinor] File '" + work + "bad.txq' does not have a valid extension. => OK",
                 "[Brevinor] The circuit file " + work +
                     "big.sph is too large: the circuit editor holds at most 524287 characters. => OK",
                 std::string("[Output File Error] Invalid command: PRI K SdB\n\nCircuit K declares 4000 ports; its "
                             "definition lists 0 port nodes. => OK"),
             })
            EXPECT_EQ(Count(r.output, box), 1u) << box << "\n" << r.output;
        // The last line ran: its print request's table is in its audit file.
        const std::string audit = ReadAll(work + "c.aud");
        EXPECT_NE(audit.find("S21 dB"), std::string::npos) << audit;
        EXPECT_NE(audit.find("   2.000   "), std::string::npos) << audit;
        std::system(("rm -rf " + home).c_str());
    }
}

// Started in the folder of its script and circuit, the program finds both by the names given
// there, although it works in the user's work folder.
TEST(Program, AScriptNamedFromTheFolderItWasStartedInRuns) {
    char dir[] = "/tmp/brvprogXXXXXX";
    const std::string home = mkdtemp(dir);
    const Outcome r = Start(
        "QT_QPA_PLATFORM=offscreen", "-P . -C run.cmd",
        [](const std::string& h) {
            std::system(("mkdir -p " + h + "/work").c_str());
            Write(h + "/work/c.sph", std::string(kCircuit) + "OUT\nPRI F SdB\nEND\n");
            Write(h + "/work/run.cmd", "ANALYZE FILE=c.sph\n");
        },
        home, 300, "work");
    EXPECT_EQ(r.status, 0) << r.output;
    const std::string audit = ReadAll(home + "/work/c.aud");
    EXPECT_NE(audit.find("S21 dB"), std::string::npos) << r.output;
    std::system(("rm -rf " + home).c_str());
}
