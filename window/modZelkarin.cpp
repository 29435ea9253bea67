/*
 * Holds the single definition of the shared facade pointer.
 */
#include "window/modZelkarin.h"

namespace modZelkarin {

// While this is null, frmZelkarin::goFS() raises kObjectNotSet instead of dereferencing.
std::unique_ptr<pFileSystemObject> goFS;

}  // namespace modZelkarin
