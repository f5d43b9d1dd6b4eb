// The one COM header of the project: Windows' own on Windows, our platform layer elsewhere.
#pragma once

#if defined(_WIN32)
// windows.h first, in a block of its own: the OLE headers build on its definitions.
#include <windows.h>

#include <ole2.h>
#include <oleauto.h>
#else
#include "platform/ComPlatform.h"
#endif
