// The program brevinor: the shell's application object and its run.
#include "brevinor.h"
#include "plat/savefile.h"

int main(int argc, char** argv) {
    // A file-size limit fails a write, which is reported, instead of killing the program.
    plat::IgnoreFileSizeSignal();
    shell::CBrevinor app;
    shell::PrepareRun(argc, argv);
    return plat::RunApplication(argc, argv);
}
