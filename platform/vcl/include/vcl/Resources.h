// Named resources embedded in the program and in each package, found by name and type like
// the platform's resources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Vcl {

struct TResourceEntry {
  const char* Name;
  const char* Type;  // "RCDATA" for window definitions, "BITMAP", "AVI"
  const std::uint8_t* Data;
  std::size_t Size;
};

// Each module's generated resource table registers itself while the module is loaded.
class TResourceRegistration {
 public:
  TResourceRegistration(const char* module, std::span<const TResourceEntry> entries);
  ~TResourceRegistration();
  TResourceRegistration(const TResourceRegistration&) = delete;
  TResourceRegistration& operator=(const TResourceRegistration&) = delete;

 private:
  std::span<const TResourceEntry> FEntries;
};

struct TFoundResource {
  const char* Module;
  std::span<const std::uint8_t> Bytes;
};

// Searches the loaded modules, newest first; names and types compare ignoring case.
std::optional<TFoundResource> FindResource(std::string_view name, std::string_view type);

}  // namespace Vcl
