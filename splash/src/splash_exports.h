#pragma once
// The exports of the Splash library, found by name by the shell ("_CreateSplash@4" and
// "_DestroySplash@0"), and two probes for its tests.
#include "plat/export.h"

BRV_C_API int CreateSplash(int id);
BRV_C_API void DestroySplash();
BRV_C_API void* SplashWindowForTests();
BRV_C_API int SplashShowsDialogForTests();
