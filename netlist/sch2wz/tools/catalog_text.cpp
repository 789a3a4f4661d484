// Writes the engine's built-in element records as a source of the system netlister, which
// reads the same catalogue text with its own reader. Run by the build.
#include <cstdio>

#include "eltcat.h"
#include "eltdesc.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    FILE* f = std::fopen(argv[1], "w");
    if (!f) return 1;
    std::fputs(
        "// Generated from the engine's element descriptors; do not edit.\n"
        "extern const char* const kEngineRecords[];\nconst char* const kEngineRecords[] = {\n",
        f);
    for (int id = 0; id < ELT_BUILTIN_COUNT; ++id) {
        const ElementDescriptor* d = elt_descriptor(id);
        std::fputs("    \"", f);
        for (const char* p = d && d->record ? d->record : ""; *p; ++p) {
            if (*p == '\n')
                std::fputs("\\n", f);
            else if (*p == '"' || *p == '\\')
                std::fprintf(f, "\\%c", *p);
            else
                std::fputc(*p, f);
        }
        std::fputs("\",\n", f);
    }
    std::fputs("};\n", f);
    return std::fclose(f) == 0 ? 0 : 1;
}
