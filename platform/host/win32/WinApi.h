/// \file
/// <windows.h> for the Windows component, without the macros that would
/// rename the interface's own members (CopyFile, MoveFile, DeleteFile): the
/// component calls the wide functions by their full names.
#pragma once

#include <windows.h>

#undef CopyFile
#undef MoveFile
#undef DeleteFile
