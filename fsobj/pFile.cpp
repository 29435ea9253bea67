#include "fsobj/pFile.h"

#include "fsobj/internal/Need.h"

using fsobj::detail::Need;

std::shared_ptr<pTextStream> pFile::OpenAsTextStream(std::int32_t IOMode,
                                                     std::int32_t Format) const {
  auto stream = std::make_shared<pTextStream>();
  stream->Obj = Need(Obj).OpenAsTextStream(IOMode, Format);
  return stream;
}
