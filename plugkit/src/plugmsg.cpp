#include "plugkit/plugnotify.h"
