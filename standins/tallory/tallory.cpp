// The stand-in of the part-list library. No part lists can be made here, so it answers as the
// library does without its data: it says so and reports that no list was made.
#include "plat/export.h"
#include "plat/msgbox.h"

BRV_C_API int CreatePartList(const char* schematic, const char* prefix) {
    plat::MessageBox(nullptr, "No part list library is installed.\n\nThe bill of materials cannot be made.",
                     "Bill of Materials", plat::MB_OK | plat::MB_ICONEXCLAMATION);
    return 0;
}

BRV_C_API void DestroyPartList() {}
