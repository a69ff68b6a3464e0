#include "vcl/Resources.h"

#include <algorithm>
#include <vector>

#include "vcl/String.h"

namespace Vcl {
namespace {

struct TModuleTable {
  const char* Module;
  std::span<const TResourceEntry> Entries;
};

// Never destroyed: a package's registrations are statics of the package, unregistered when it
// is unloaded or, when it never is, while the process ends, in no order relative to this.
std::vector<TModuleTable>& Tables() {
  static auto& tables = *new std::vector<TModuleTable>;
  return tables;
}

}  // namespace

TResourceRegistration::TResourceRegistration(const char* module,
                                             std::span<const TResourceEntry> entries)
    : FEntries(entries) {
  Tables().push_back({module, entries});
}

TResourceRegistration::~TResourceRegistration() {
  auto& tables = Tables();
  const auto it = std::find_if(tables.begin(), tables.end(), [&](const TModuleTable& t) {
    return t.Entries.data() == FEntries.data();
  });
  if (it != tables.end()) tables.erase(it);
}

std::optional<TFoundResource> FindResource(std::string_view name, std::string_view type) {
  const auto& tables = Tables();
  for (auto t = tables.rbegin(); t != tables.rend(); ++t)
    for (const TResourceEntry& e : t->Entries)
      if (SameText(e.Name, name) && SameText(e.Type, type))
        return TFoundResource{t->Module, {e.Data, e.Size}};
  return std::nullopt;
}

}  // namespace Vcl
