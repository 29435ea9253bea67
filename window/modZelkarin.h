/// \file
/// modZelkarin: the program's module. It holds the one file-system facade
/// that every command of the window shares.
#pragma once

#include <memory>

#include "fsobj/pFileSystemObject.h"

namespace modZelkarin {

/// The program's one facade. Empty until Load (zelkarin::FormLoad) makes it;
/// then the same instance until the program ends, when it is released.
extern std::unique_ptr<pFileSystemObject> goFS;

}  // namespace modZelkarin
