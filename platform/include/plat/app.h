#pragma once
// The class library of the platform layer.
#include "plat/app/cmdtarget.h"
#include "plat/app/commdlg.h"
#include "plat/app/controls.h"
#include "plat/app/dialog.h"
#include "plat/app/document.h"
#include "plat/app/doctemplate.h"
#include "plat/app/frame.h"
#include "plat/app/ids.h"
#include "plat/app/winapp.h"
#include "plat/app/wnd.h"
#include "plat/app/resource.h"
