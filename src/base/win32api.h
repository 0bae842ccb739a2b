// SPDX-License-Identifier: MIT
#pragma once

// The Win32 API for the Windows back ends, without the rarely used parts of
// windows.h and without its min and max macros, which break std::min.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
