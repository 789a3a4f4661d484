#pragma once
// How values are read back from the settings file, kept apart from the library's state so
// that the conversions can be checked on a file of one's own. Not exported.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

#include "plat/profile.h"

namespace kti {

// A long: "?" (the default text) gives the default, else an integer literal of automatic
// base (decimal, 0x hexadecimal, leading-zero octal), kept to 32 bits.
inline int ReadLongFrom(const std::string& file, const char* section, const char* key, int def) {
    char buf[79];
    plat::GetPrivateProfileString(section, key, "?", buf, sizeof buf, file.c_str());
    if (std::strcmp(buf, "?") == 0) return def;
    return int(std::uint32_t(std::strtoull(buf, nullptr, 0)));
}

// A float, its default given as text, read with the standard text-to-double conversion.
inline double ReadFloatFrom(const std::string& file, const char* section, const char* key, const char* def) {
    char buf[79];
    plat::GetPrivateProfileString(section, key, def, buf, sizeof buf, file.c_str());
    return std::strtod(buf, nullptr);
}

// A switch: "TRUE" byte for byte, or in any case.
inline bool ReadSwitchFrom(const std::string& file, const char* section, const char* key, const char* def, bool exact) {
    char buf[32];
    plat::GetPrivateProfileString(section, key, def, buf, sizeof buf, file.c_str());
    return exact ? std::strcmp(buf, "TRUE") == 0 : ::strcasecmp(buf, "TRUE") == 0;
}

}  // namespace kti
