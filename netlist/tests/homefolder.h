#pragma once
// A test's own user: HOME, the configuration folder and the registry store under `tmp`, and
// the product's "Home Dir" pointing at tmp/home.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "plat/registry.h"

namespace nltest {

inline void UseOwnUser(const std::filesystem::path& tmp) {
    const std::filesystem::path home = tmp / "home";
    std::filesystem::create_directories(home);
    std::filesystem::create_directories(tmp / "config");
    setenv("HOME", home.c_str(), 1);
    setenv("BREVINOR_CONFIG_HOME", (tmp / "config").c_str(), 1);
    plat::SetRegistryFiles((tmp / "machine.reg").string(), (tmp / "config" / "user.reg").string());
    plat::HKEY key = nullptr;
    EXPECT_EQ(plat::RegCreateKeyEx(plat::HKEY_CURRENT_USER, "Software\\Tolvex\\Brevinor\\8.5\\Directories", 0, nullptr,
                                   0, plat::KEY_ALL_ACCESS, nullptr, &key, nullptr),
              plat::ERROR_SUCCESS);
    const std::string h = home.string();
    EXPECT_EQ(plat::RegSetValueEx(key, "Home Dir", 0, plat::REG_SZ, reinterpret_cast<const plat::BYTE*>(h.c_str()),
                                  plat::DWORD(h.size() + 1)),
              plat::ERROR_SUCCESS);
    plat::RegCloseKey(key);
}

}  // namespace nltest
