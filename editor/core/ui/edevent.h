#pragma once
// The two canvas event handlers of the core: the user's clicks, drags, keys and menus, given to
// the command that asked for them (edinput.h) or taken as the editor's own selection, commands
// and typed keys.
#include "edinput.h"

int canvas_event_handler(Canvas* canvas, CanvasEvent* event);
int frame_event_handler(Canvas* canvas, CanvasEvent* event);

void events_reset();
