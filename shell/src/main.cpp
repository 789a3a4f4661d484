// The program brevinor: the shell's application object and its run.
#include "brevinor.h"

int main(int argc, char** argv) {
    shell::CBrevinor app;
    return plat::RunApplication(argc, argv);
}
