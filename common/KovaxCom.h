// The one COM header of the project: Windows' own on Windows, our platform layer elsewhere.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#else
#include "platform/ComPlatform.h"
#endif
