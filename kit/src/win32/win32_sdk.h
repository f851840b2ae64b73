#pragma once
// The Windows headers the backend uses, in one place and after the kit's own headers: <windows.h>
// turns MessageBox, PostMessage and SendMessage into macros, which would rename the kit's
// functions of those names; they are undone here. Include this file last, and only in
// kit/src/win32.
// The wide (UTF-16) variant of every call, as the kit's text is UTF-16.
#ifndef UNICODE
#define UNICODE
#endif
#ifndef _UNICODE
#define _UNICODE
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <d2d1.h>
#include <dwrite.h>
#include <objbase.h>
#include <oleacc.h>
#include <shellapi.h>
#include <shobjidl.h>
#include <wincodec.h>

#undef MessageBox
#undef PostMessage
#undef SendMessage
#undef DrawText
#undef LoadImage
