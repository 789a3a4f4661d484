#pragma once
// A design built in the editor core with this suite's own symbol library, written, netlisted by
// the system netlister's program and handed to the engine.
#include <sys/wait.h>
#include <unistd.h>

#include "editing_fixture.h"
#include "jqeng/jqeng.h"

class Netlisting : public Editing {
protected:
    void SetUp() override {
        Editing::SetUp();
        lib = std::string(BRV_SOURCE_DIR) + "/homeset/lib";
        fs::remove(root / "work" / "gnd.sym");  // the library's own ground netlists
        ASSERT_EQ(path_set_symbol_path((lib + "+" + (root / "work").string()).c_str()), nullptr);
        ed_vars.askwnames = VAR_NO;
        ed_vars.snapgridsize = 16;
    }
    // The netlister's exit status for a written schematic; its netlist lies beside it.
    int netlist(const std::string& file) {
        const std::string program = std::string(BRV_BINARY_DIR) + "/bin/sch2wz";
        const std::string path = "." + std::string("+") + lib;
        const pid_t pid = fork();
        if (pid == 0) {
            execl(program.c_str(), program.c_str(), "-p", path.c_str(), file.c_str(), nullptr);
            _exit(127);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    static int collect(SysMessageList* list) {
        for (int i = 0; i < list->count; ++i) said().emplace_back(list->entries[i]->text);
        return 0;
    }
    static std::vector<std::string>& said() {
        static std::vector<std::string> s;
        return s;
    }
    std::string lib;
};
