/// \file
/// <windows.h> as the Windows window uses it: the wide functions, without
/// the min/max macros; only window/win32/ includes it in window/.
#pragma once

#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
