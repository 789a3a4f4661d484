#pragma once
// The numbers of the plug-in protocol by name (plugmsg.def): sender ids and notice codes of a
// PluginNotify record, window messages and the commands one library sends another.
#include "plat/app/ids.h"

#define PLUG_NAME(number, name, argument) name = number,
#define PLUG_SKIP(number, name, argument)

enum : int {
#define PLUG_SENDER           PLUG_NAME
#define PLUG_NOTICE           PLUG_NAME
#define PLUG_MESSAGE          PLUG_SKIP
#define PLUG_COMMAND          PLUG_SKIP
#define PLUG_PLATFORM         PLUG_SKIP
#define PLUG_PLATFORM_COMMAND PLUG_SKIP
#include "plugkit/plugmsg.def"
};

enum : plat::UINT {
#define PLUG_SENDER           PLUG_SKIP
#define PLUG_NOTICE           PLUG_SKIP
#define PLUG_MESSAGE          PLUG_NAME
#define PLUG_COMMAND          PLUG_NAME
#define PLUG_PLATFORM         PLUG_SKIP
#define PLUG_PLATFORM_COMMAND PLUG_SKIP
#include "plugkit/plugmsg.def"
};

// The platform's own names keep the numbers the other libraries quote.
#define PLUG_SENDER                           PLUG_SKIP
#define PLUG_NOTICE                           PLUG_SKIP
#define PLUG_MESSAGE                          PLUG_SKIP
#define PLUG_COMMAND                          PLUG_SKIP
#define PLUG_PLATFORM(number, name, argument) static_assert(plat::name == number, #name);
#define PLUG_PLATFORM_COMMAND                 PLUG_PLATFORM
#include "plugkit/plugmsg.def"

#undef PLUG_NAME
#undef PLUG_SKIP
