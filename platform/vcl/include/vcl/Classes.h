// The component model: TObject with run-time class information, published properties, fields
// and handlers found by name, the class registry, TPersistent and TComponent (the owner tree).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

#include "vcl/Exceptions.h"
#include "vcl/String.h"

namespace Vcl {

class TObject;
class TPersistent;
class TComponent;
struct TClassInfo;

// Shift state of a key event.
enum TShiftFlag : std::uint8_t { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8 };
using TShiftState = std::uint8_t;

enum class TCloseAction { caNone, caHide, caFree, caMinimize };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TKeyEvent = std::function<void(TObject* Sender, std::uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;
using TCloseEvent = std::function<void(TObject* Sender, TCloseAction& Action)>;
// An event value as the resource reader binds it; the index names the signature.
using TEventValue = std::variant<TNotifyEvent, TKeyEvent, TKeyPressEvent, TCloseEvent>;
std::string_view EventSignatureName(std::size_t index);

// -- Published properties ------------------------------------------------------------------

struct TIdent {
  std::string_view Name;
  std::int64_t Value;
};

enum class TPropKind {
  Integer,  // a number, or one of Idents when given (colours: clGray, or 2907084)
  Boolean,
  String,
  Enum,    // one of Idents
  Set,     // [a, b]: the bits of Idents' values or-ed together
  Object,  // a nested persistent object whose own properties follow a dot: Font.Height
  Bitmap,  // a bitmap named by a resource of the form's module: Glyph = 'BACKSPACE'
  Event,   // a handler of the form, by name
};

struct TPropInfo {
  std::string_view Name;
  TPropKind Kind;
  std::span<const TIdent> Idents = {};
  void (*SetOrdinal)(TObject&, std::int64_t) = nullptr;  // Integer, Boolean, Enum, Set
  void (*SetString)(TObject&, const String&) = nullptr;
  TPersistent* (*GetObject)(TObject&) = nullptr;  // Object, Bitmap
  void (*SetEvent)(TObject&, const TEventValue&) = nullptr;
  std::size_t EventSignature = 0;  // index into TEventValue
};

// A published component field of a form class: the reader stores each named component there.
struct TFieldInfo {
  std::string_view Name;
  std::string_view TypeName;
  // False when the component is not of the field's class.
  bool (*Set)(TObject& self, TComponent* value);
};

// A published handler: Bind makes the event value that calls it on the given instance.
struct TMethodInfo {
  std::string_view Name;
  std::size_t Signature;
  std::function<TEventValue(TObject& self)> Bind;
};

struct TClassInfo {
  std::string_view Name;
  const TClassInfo* Parent;
  TComponent* (*Create)(TComponent* owner);  // null for a class that cannot be created by name
  std::vector<TPropInfo> Props;
  std::vector<TFieldInfo> Fields = {};
  std::vector<TMethodInfo> Methods = {};

  bool InheritsFrom(const TClassInfo& base) const;
  // Searched up the base classes; names compare ignoring case.
  const TPropInfo* FindProp(std::string_view name) const;
  const TFieldInfo* FindField(std::string_view name) const;
  const TMethodInfo* FindMethod(std::string_view name) const;
};

template <class T>
TComponent* CreateInstance(TComponent* owner) {
  return new T(owner);
}

// Declares a class's run-time information; define StaticClass() in the class's source.
#define VCL_CLASS(Cls)                                               \
 public:                                                            \
  static const ::Vcl::TClassInfo& StaticClass();                    \
  const ::Vcl::TClassInfo& ClassType() const override { return StaticClass(); }

// Property-table helpers: each expands to a TPropInfo whose setter calls a member function.
#define VCL_PROP_INT(Cls, Name, Setter) \
  ::Vcl::TPropInfo { #Name, ::Vcl::TPropKind::Integer, {}, [](::Vcl::TObject& o, std::int64_t v) { static_cast<Cls&>(o).Setter(static_cast<int>(v)); } }
#define VCL_PROP_INT_IDENTS(Cls, Name, Setter, Idents) \
  ::Vcl::TPropInfo { #Name, ::Vcl::TPropKind::Integer, Idents, [](::Vcl::TObject& o, std::int64_t v) { static_cast<Cls&>(o).Setter(static_cast<std::int32_t>(v)); } }
#define VCL_PROP_BOOL(Cls, Name, Setter) \
  ::Vcl::TPropInfo { #Name, ::Vcl::TPropKind::Boolean, {}, [](::Vcl::TObject& o, std::int64_t v) { static_cast<Cls&>(o).Setter(v != 0); } }
#define VCL_PROP_ENUM(Cls, Name, Setter, Type, Idents) \
  ::Vcl::TPropInfo { #Name, ::Vcl::TPropKind::Enum, Idents, [](::Vcl::TObject& o, std::int64_t v) { static_cast<Cls&>(o).Setter(static_cast<Type>(v)); } }
#define VCL_PROP_SET(Cls, Name, Setter, Type, Idents) \
  ::Vcl::TPropInfo { #Name, ::Vcl::TPropKind::Set, Idents, [](::Vcl::TObject& o, std::int64_t v) { static_cast<Cls&>(o).Setter(static_cast<Type>(v)); } }
#define VCL_PROP_STR(Cls, Name, Setter) \
  ::Vcl::TPropInfo { #Name, ::Vcl::TPropKind::String, {}, nullptr, [](::Vcl::TObject& o, const ::Vcl::String& v) { static_cast<Cls&>(o).Setter(v); } }
#define VCL_PROP_OBJ(Cls, Name, Getter) \
  ::Vcl::TPropInfo { #Name, ::Vcl::TPropKind::Object, {}, nullptr, nullptr, [](::Vcl::TObject& o) -> ::Vcl::TPersistent* { return &static_cast<Cls&>(o).Getter(); } }
#define VCL_PROP_BITMAP(Cls, Name, Getter) \
  ::Vcl::TPropInfo { #Name, ::Vcl::TPropKind::Bitmap, {}, nullptr, nullptr, [](::Vcl::TObject& o) -> ::Vcl::TPersistent* { return &static_cast<Cls&>(o).Getter(); } }
#define VCL_PROP_EVENT(Cls, Name, Type, Index) \
  ::Vcl::TPropInfo { #Name, ::Vcl::TPropKind::Event, {}, nullptr, nullptr, nullptr, [](::Vcl::TObject& o, const ::Vcl::TEventValue& v) { static_cast<Cls&>(o).Name = std::get<Type>(v); }, Index }

// Field and handler tables of a form class.
#define VCL_FIELD(Cls, Field)                                                           \
  ::Vcl::TFieldInfo {                                                                   \
    #Field, std::remove_pointer_t<decltype(Cls::Field)>::StaticClass().Name,            \
        [](::Vcl::TObject& self, ::Vcl::TComponent* c) {                                \
          auto* typed = dynamic_cast<std::remove_pointer_t<decltype(Cls::Field)>*>(c);  \
          if (typed == nullptr && c != nullptr) return false;                           \
          static_cast<Cls&>(self).Field = typed;                                        \
          return true;                                                                  \
        }                                                                               \
  }

template <class C>
TMethodInfo PublishMethod(std::string_view name, void (C::*m)(TObject*)) {
  return {name, 0, [m](TObject& self) -> TEventValue {
            C* c = static_cast<C*>(&self);
            return TNotifyEvent([c, m](TObject* s) { (c->*m)(s); });
          }};
}
template <class C>
TMethodInfo PublishMethod(std::string_view name, void (C::*m)(TObject*, std::uint16_t&, TShiftState)) {
  return {name, 1, [m](TObject& self) -> TEventValue {
            C* c = static_cast<C*>(&self);
            return TKeyEvent([c, m](TObject* s, std::uint16_t& k, TShiftState sh) { (c->*m)(s, k, sh); });
          }};
}
template <class C>
TMethodInfo PublishMethod(std::string_view name, void (C::*m)(TObject*, char&)) {
  return {name, 2, [m](TObject& self) -> TEventValue {
            C* c = static_cast<C*>(&self);
            return TKeyPressEvent([c, m](TObject* s, char& k) { (c->*m)(s, k); });
          }};
}
template <class C>
TMethodInfo PublishMethod(std::string_view name, void (C::*m)(TObject*, TCloseAction&)) {
  return {name, 3, [m](TObject& self) -> TEventValue {
            C* c = static_cast<C*>(&self);
            return TCloseEvent([c, m](TObject* s, TCloseAction& a) { (c->*m)(s, a); });
          }};
}
#define VCL_METHOD(Cls, Method) ::Vcl::PublishMethod<Cls>(#Method, &Cls::Method)

// -- Objects -------------------------------------------------------------------------------

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;

  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const { return StaticClass(); }
  std::string_view ClassName() const;
  bool InheritsFrom(const TClassInfo& base) const { return ClassType().InheritsFrom(base); }
};

class TPersistent : public TObject {
  VCL_CLASS(TPersistent)
};

// A weak reference that reads null once the component is destroyed.
template <class T>
class TWeakRef;

class TComponent : public TPersistent {
  VCL_CLASS(TComponent)

 public:
  explicit TComponent(TComponent* owner);
  ~TComponent() override;

  TComponent* Owner() const { return FOwner; }
  const String& Name() const { return FName; }
  // Throws EComponentError for a name that is not an identifier or that another component of
  // the same owner already has (names compare ignoring case).
  void SetName(const String& name);
  int Tag() const { return FTag; }
  void SetTag(int tag) { FTag = tag; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents.at(static_cast<std::size_t>(index)); }
  // The owned component of that name, ignoring case; null when there is none.
  TComponent* FindComponent(std::string_view name) const;

  // Called by the resource reader once all properties of the tree are set.
  virtual void Loaded() {}
  bool IsLoading() const { return FLoading; }
  void SetLoading(bool loading) { FLoading = loading; }

  std::shared_ptr<TComponent*> Liveness();

 private:
  void InsertComponent(TComponent* c) { FComponents.push_back(c); }
  void RemoveComponent(TComponent* c);

  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  String FName;
  int FTag = 0;
  bool FLoading = false;
  bool FDestroying = false;
  std::shared_ptr<TComponent*> FLiveness;
};

template <class T>
class TWeakRef {
 public:
  TWeakRef() = default;
  explicit TWeakRef(T* component) : FCell(component ? component->Liveness() : nullptr) {}
  T* Get() const { return FCell ? static_cast<T*>(*FCell) : nullptr; }
  explicit operator bool() const { return Get() != nullptr; }

 private:
  std::shared_ptr<TComponent*> FCell;
};

// Frees the object and clears the reference, the reference first, as the runtime does.
template <class T>
void FreeAndNil(T*& object) {
  T* doomed = object;
  object = nullptr;
  delete doomed;
}

// -- The class registry --------------------------------------------------------------------

// Registers a class so it can be created by name; a second class of the same name is an
// error. The runtime's own classes are registered from the start.
void RegisterClass(const TClassInfo& info);
void UnregisterClass(const TClassInfo& info);
const TClassInfo* FindClass(std::string_view name);

bool IsValidIdent(std::string_view name);

}  // namespace Vcl
