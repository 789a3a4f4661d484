// The project manager's own files as it reads them: the input is read as a project file (keys,
// search paths, document list) and, line by line, as a project tree file.
#include <vector>

#include "fuzz_util.h"
#include "prjfile.h"
#include "textfile.h"
#include "treefile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz::WriteFile("p.ssp", data, size);
    prj::ProjectFileContents contents;
    (void)prj::ReadProjectFile(path, &contents, size % 2 == 0);
    (void)prj::ReadSearchPaths(path);
    (void)prj::ReadPdfList(path);
    std::vector<std::string> lines;
    if (prj::ReadTextLines(path, &lines)) (void)prj::ParseTreeFile(lines);
    return 0;
}
