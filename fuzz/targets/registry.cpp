// The registry store's files: the input serves as the user part and as the machine part; every
// key is walked and every value read, with buffers large and small.
#include "fuzz_util.h"
#include "plat/registry.h"

namespace {

void Walk(plat::HKEY key, int depth) {
    char name[256];
    plat::BYTE data[512], tiny[3];
    for (plat::DWORD i = 0; i < 64; ++i) {
        plat::DWORD n = sizeof name, type = 0, size = sizeof data;
        if (plat::RegEnumValue(key, i, name, &n, nullptr, &type, data, &size) != 0) break;
        plat::DWORD small = sizeof tiny;
        (void)plat::RegQueryValueEx(key, name, nullptr, &type, tiny, &small);  // a short buffer: any answer
    }
    if (depth >= 4) return;
    for (plat::DWORD i = 0; i < 32; ++i) {
        plat::DWORD n = sizeof name;
        if (plat::RegEnumKeyEx(key, i, name, &n, nullptr, nullptr, nullptr, nullptr) != 0) break;
        plat::HKEY sub = nullptr;
        if (plat::RegOpenKeyEx(key, name, 0, plat::KEY_READ, &sub) == 0) {
            Walk(sub, depth + 1);
            plat::RegCloseKey(sub);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string user = fuzz::WriteFile("user.reg", data, size);
    const std::string machine = fuzz::WriteFile("machine.reg", data, size);
    plat::SetRegistryFiles(machine, user);
    Walk(plat::HKEY_CURRENT_USER, 0);
    Walk(plat::HKEY_LOCAL_MACHINE, 0);
    return 0;
}
