#include "platform/core/Attributes.h"

#include "platform/api/Failure.h"

namespace platform::core {
namespace {

// The bits a program may set on any system; the primitives narrow them.
constexpr std::int32_t kWritable = attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive;

AttributePrimitives& Need(AttributePrimitives* system) {
  if (system == nullptr) Raise(err::kInvalidCall);
  return *system;
}

[[noreturn]] void RaiseGone(bool folder) {
  Raise(folder ? err::kPathNotFound : err::kFileNotFound);
}

}  // namespace

std::int32_t ReadAttributes(AttributePrimitives* system, const std::string& full, bool folder) {
  std::int32_t bits = 0;
  if (!Need(system).AttributesOf(full, bits)) RaiseGone(folder);
  return folder ? bits | attr::kDirectory : bits & ~attr::kDirectory;
}

bool ReadAttributesOfKind(AttributePrimitives& system, const std::string& full, EntryKind kind,
                          std::int32_t& bits) {
  EntryKind found = EntryKind::kMissing;
  if (!system.AttributesAndKindOf(full, bits, found) || found != kind) return false;
  bits = kind == EntryKind::kFolder ? bits | attr::kDirectory : bits & ~attr::kDirectory;
  return true;
}

void WriteAttributes(AttributePrimitives* system, const std::string& full, bool folder,
                     std::int32_t value) {
  AttributePrimitives& s = Need(system);
  // A `value` of Directory alone arrives here as 0, which still clears every settable bit.
  if (!s.SetAttributesOf(full, value & kWritable & s.Settable())) RaiseGone(folder);
}

DateTime ReadLastAccessed(AttributePrimitives* system, const std::string& full, bool folder) {
  DateTime when;
  if (!Need(system).LastAccessedOf(full, when)) RaiseGone(folder);
  return when;
}

bool ReadLastAccessedOfKind(AttributePrimitives& system, const std::string& full, EntryKind kind,
                            DateTime& when) {
  EntryKind found = EntryKind::kMissing;
  return system.LastAccessedAndKindOf(full, when, found) && found == kind;
}

std::string TypeText(AttributePrimitives* system, const std::string& name, bool folder) {
  std::string type = system != nullptr ? system->TypeOf(name, folder) : std::string();
  // Empty covers both a null `system` and a type the system lacks.
  return type.empty() ? FallbackType(name, folder) : type;
}

std::string FallbackType(std::string_view name, bool folder) {
  if (folder) return "File Folder";
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return "File";
  // A leading dot counts too: ".profile" gives "PROFILE File".
  std::string type(name.substr(dot + 1));
  for (char& c : type) {
    // Only ASCII letters change, so UTF-8 sequences stay whole.
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return type + " File";
}

}  // namespace platform::core
