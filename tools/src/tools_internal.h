#pragma once
// Shared between the sources of ktitools. Not exported.
#include <string>

#include "ktitools.h"
#include "settings_values.h"

namespace kti {

// The settings file path, built on first use (see SetINICktFileName).
const std::string& SettingsPath();

// Readers and writers of the settings file, by kind of value.
inline bool ReadSwitch(const char* section, const char* key, const char* def, bool exact) {
    return ReadSwitchFrom(SettingsPath(), section, key, def, exact);
}
int WriteSwitch(const char* section, const char* key, int flag);
// The typed writers answer what their callers were promised (mostly 0) whatever the file did,
// and the library reports no write: each key they write goes through these, which drop the
// platform writer's answer on purpose.
inline void PutInt(const char* section, const char* key, int value) { (void)IniWriteInt(section, key, value); }
inline void PutLong(const char* section, const char* key, int value) { (void)IniWriteLong(section, key, value); }
inline void PutString(const char* section, const char* key, const char* text) {
    (void)IniWriteString(section, key, text);
}

// The colour table written into every new settings file.
extern const int kDefaultGraphicsColors[56];
extern const int kDefaultCustomColors[16];

// Sends the command message with a function code (and the small argument of the high word).
int SendToolsCommand(unsigned code, plat::LPARAM lp, unsigned high = 0);
bool FrameRegistered();

// Centres a window on the desktop's client area, lowered by offset, size unchanged, without
// repainting.
void CenterOnDesktop(plat::HWND w, int offset);

}  // namespace kti
