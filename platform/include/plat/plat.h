#pragma once
// Everything of the platform layer.
#include "plat/types.h"
#include "plat/messages.h"
#include "plat/window.h"
#include "plat/menu.h"
#include "plat/clock.h"
#include "plat/gdi.h"
#include "plat/msgbox.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/module.h"
#include "plat/paths.h"
#include "plat/process.h"
