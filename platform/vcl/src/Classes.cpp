/*
 * Walks the class descriptions behind components, tracks which component owns which, and keeps the
 * table that finds a class by its name. Each description links to its parent's, so a lookup climbs
 * from the most derived class to TObject. A component enters its owner's list when constructed and
 * leaves it when destroyed, and destroying an owner destroys what it still owns. Classes get into
 * the table through RegisterClass, the built-in ones at the first FindClass.
 */
#include "vcl/Classes.h"

#include <algorithm>
#include <map>
#include <string>

#include "RuntimeClasses.h"

namespace Vcl {

std::string_view EventSignatureName(std::size_t index) {
  static_assert(std::variant_size_v<TEventValue> == 4, "each signature has its name here");
  switch (index) {
    case EventSignatureOf<TNotifyEvent>: return "(Sender)";
    case EventSignatureOf<TKeyEvent>: return "(Sender, Key, Shift)";
    case EventSignatureOf<TKeyPressEvent>: return "(Sender, Key)";
    case EventSignatureOf<TCloseEvent>: return "(Sender, Action)";
    default: return "(?)";
  }
}

// Compares addresses, not names, so each class needs exactly one description object; a class
// counts as inheriting from itself.
bool TClassInfo::InheritsFrom(const TClassInfo& base) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->Parent)
    if (c == &base) return true;
  return false;
}

// The nearest class wins: a property declared again in a descendant hides the ancestor's of the
// same name.
const TPropInfo* TClassInfo::FindProp(std::string_view name) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->Parent)
    for (const TPropInfo& p : c->Props)
      if (SameText(p.Name, name)) return &p;
  return nullptr;
}

const TFieldInfo* TClassInfo::FindField(std::string_view name) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->Parent)
    for (const TFieldInfo& f : c->Fields)
      if (SameText(f.Name, name)) return &f;
  return nullptr;
}

const TMethodInfo* TClassInfo::FindMethod(std::string_view name) const {
  for (const TClassInfo* c = this; c != nullptr; c = c->Parent)
    for (const TMethodInfo& m : c->Methods)
      if (SameText(m.Name, name)) return &m;
  return nullptr;
}

const TClassInfo& TObject::StaticClass() {
  static const TClassInfo info{"TObject", nullptr, nullptr, {}};
  return info;
}

std::string_view TObject::ClassName() const { return ClassType().Name; }

// Calling the parent's StaticClass inside the initialiser builds the parent first, whatever order
// the program's statics start in.
const TClassInfo& TPersistent::StaticClass() {
  static const TClassInfo info{"TPersistent", &TObject::StaticClass(), nullptr, {}};
  return info;
}

const TClassInfo& TComponent::StaticClass() {
  static const TClassInfo info{
      "TComponent",
      &TPersistent::StaticClass(),
      nullptr,
      {
          VCL_PROP_STR(TComponent, Name, SetName),
          VCL_PROP_INT(TComponent, Tag, SetTag),
      }};
  return info;
}

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
  // Set before anything else, so that a Liveness() first asked for during destruction already
  // holds null.
  FDestroying = true;
  // Holders share this cell, which outlives the component, and read null from here on.
  if (FLiveness) *FLiveness = nullptr;
  // Owned components go last-created first; each removes itself from this list.
  while (!FComponents.empty()) delete FComponents.back();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::RemoveComponent(TComponent* c) {
  const auto it = std::find(FComponents.rbegin(), FComponents.rend(), c);
  // A reverse iterator's base() lies one element further on, hence the next: for the last of
  // three, rbegin() steps once and its base is index 2.
  if (it != FComponents.rend()) FComponents.erase(std::next(it).base());
}

std::shared_ptr<TComponent*> TComponent::Liveness() {
  if (!FLiveness) FLiveness = std::make_shared<TComponent*>(FDestroying ? nullptr : this);
  return FLiveness;
}

bool IsValidIdent(std::string_view name) {
  if (name.empty()) return false;
  const auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
  if (!alpha(name[0])) return false;
  return std::all_of(name.begin() + 1, name.end(),
                     [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); });
}

void TComponent::SetName(const String& name) {
  if (name == FName) return;
  if (!name.IsEmpty() && !IsValidIdent(name.View()))
    throw EComponentError("'" + name.ToStdString() + "' is not a valid component name");
  if (FOwner && !name.IsEmpty()) {
    // Names are unique only among one owner's direct components. The search may return this
    // component itself, when the new name differs from the old only in ways SameText ignores, and
    // that is allowed.
    TComponent* other = FOwner->FindComponent(name.View());
    if (other != nullptr && other != this)
      throw EComponentError("a component named '" + name.ToStdString() + "' already exists");
  }
  FName = name;
}

TComponent* TComponent::FindComponent(std::string_view name) const {
  // Unnamed components hold an empty name, so without this the first of them would match.
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents)
    if (SameText(c->FName.View(), name)) return c;
  return nullptr;
}

// -- Registry ------------------------------------------------------------------------------

namespace {

// Never destroyed: a package finalised while the process ends unregisters its classes then.
std::map<std::string_view, const TClassInfo*, TTextLess>& Registry() {
  static auto& classes = *new std::map<std::string_view, const TClassInfo*, TTextLess>;
  return classes;
}

}  // namespace

void RegisterClass(const TClassInfo& info) {
  auto& classes = Registry();
  // The key views the name's text without copying it, so that text must last while registered.
  // Registering the same description twice changes nothing.
  const auto [it, added] = classes.emplace(info.Name, &info);
  if (!added && it->second != &info)
    throw EComponentError("a class named " + std::string(info.Name) + " is already registered");
}

void UnregisterClass(const TClassInfo& info) {
  // By address alone: a package's class information is a static of the package, which may be
  // destroyed already when the package is finalised late in the process's end.
  std::erase_if(Registry(), [&info](const auto& entry) { return entry.second == &info; });
}

const TClassInfo* FindClass(std::string_view name) {
  // The static's initialiser runs the registration once, before the first search.
  static const bool builtIns = (RegisterRuntimeClasses(), true);
  (void)builtIns;
  auto& classes = Registry();
  const auto it = classes.find(name);
  return it == classes.end() ? nullptr : it->second;
}

}  // namespace Vcl
