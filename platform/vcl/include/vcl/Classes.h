// The component model: TObject with run-time class information, published properties, fields
// and handlers found by name, the class registry, TPersistent and TComponent (the owner tree).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string_view>
#include <type_traits>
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

// Where T stands in a variant's alternatives, and how often.
template <class T, class Variant>
struct TAlternativeOf;
template <class T, class... Ts>
struct TAlternativeOf<T, std::variant<Ts...>> {
  static constexpr std::size_t Count = (std::size_t{0} + ... + std::size_t{std::is_same_v<T, Ts>});
  static constexpr std::size_t Index = [] {
    constexpr bool same[] = {std::is_same_v<T, Ts>...};
    std::size_t i = 0;
    while (i < sizeof...(Ts) && !same[i]) ++i;
    return i;
  }();
};

template <class... Ts>
constexpr bool EachAlternativeOnce(const std::variant<Ts...>*) {
  return ((TAlternativeOf<Ts, std::variant<Ts...>>::Count == 1) && ...);
}
// An event type listed twice would make two signatures one index.
static_assert(EachAlternativeOnce(static_cast<const TEventValue*>(nullptr)),
              "each event type appears exactly once in TEventValue");

// The signature index of an event type: its place among TEventValue's alternatives.
template <class TEvent>
inline constexpr std::size_t EventSignatureOf = [] {
  static_assert(TAlternativeOf<TEvent, TEventValue>::Count == 1,
                "an event type is one of TEventValue's alternatives; a handler takes the "
                "parameters of one of them");
  return TAlternativeOf<TEvent, TEventValue>::Index;
}();

// The parameters of a signature as messages show them: "(Sender, Key)".
std::string_view EventSignatureName(std::size_t index);

// -- Published properties ------------------------------------------------------------------

// A name a property takes and its value; enum values of either kind convert here.
struct TIdent {
  template <class T>
    requires std::is_integral_v<T> || std::is_enum_v<T>
  constexpr TIdent(std::string_view name, T value)
      : Name(name), Value(static_cast<std::int64_t>(value)) {}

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

// Filled by name (.Name = ..., .Kind = ...): each kind sets only the members it uses.
struct TPropInfo {
  std::string_view Name;
  TPropKind Kind;
  std::span<const TIdent> Idents = {};
  void (*SetOrdinal)(TObject&, std::int64_t) = nullptr;  // Integer, Boolean, Enum, Set
  void (*SetString)(TObject&, const String&) = nullptr;
  TPersistent* (*GetObject)(TObject&) = nullptr;  // Object, Bitmap
  void (*SetEvent)(TObject&, const TEventValue&) = nullptr;
  std::size_t EventSignature = 0;  // EventSignatureOf the event's type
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

// Property-table entries: each makes the TPropInfo of the published property Prop of Cls, whose
// setter (or getter) is a member function of Cls.

// An ordinal property of the given kind: the value read, cast to Type, goes to Setter.
#define VCL_PROP_ORDINAL(Cls, Prop, PropKind, IdentTable, Setter, Type) \
  ::Vcl::TPropInfo {                                                    \
    .Name = #Prop,                                                      \
    .Kind = ::Vcl::TPropKind::PropKind,                                 \
    .Idents = IdentTable,                                               \
    .SetOrdinal = [](::Vcl::TObject& o, std::int64_t v) {               \
      static_cast<Cls&>(o).Setter(static_cast<Type>(v));                \
    },                                                                  \
  }
// A number: Left = 8.
#define VCL_PROP_INT(Cls, Prop, Setter) VCL_PROP_ORDINAL(Cls, Prop, Integer, {}, Setter, int)
// A number or one of the names of Idents: Color = clGray.
#define VCL_PROP_INT_IDENTS(Cls, Prop, Setter, Idents) \
  VCL_PROP_ORDINAL(Cls, Prop, Integer, Idents, Setter, std::int32_t)
// True or False.
#define VCL_PROP_BOOL(Cls, Prop, Setter) VCL_PROP_ORDINAL(Cls, Prop, Boolean, {}, Setter, bool)
// One of the names of Idents, as a value of the enum Type: Align = alClient.
#define VCL_PROP_ENUM(Cls, Prop, Setter, Type, Idents) \
  VCL_PROP_ORDINAL(Cls, Prop, Enum, Idents, Setter, Type)
// Names of Idents in brackets, their bits or-ed into Type: Style = [fsBold].
#define VCL_PROP_SET(Cls, Prop, Setter, Type, Idents) \
  VCL_PROP_ORDINAL(Cls, Prop, Set, Idents, Setter, Type)

// A string: Caption = 'Nome'.
#define VCL_PROP_STR(Cls, Prop, Setter)                             \
  ::Vcl::TPropInfo {                                                \
    .Name = #Prop,                                                  \
    .Kind = ::Vcl::TPropKind::String,                               \
    .SetString = [](::Vcl::TObject& o, const ::Vcl::String& v) {    \
      static_cast<Cls&>(o).Setter(v);                               \
    },                                                              \
  }

// An Object or Bitmap property: the persistent object Getter returns stands for it.
#define VCL_PROP_PERSISTENT(Cls, Prop, PropKind, Getter)            \
  ::Vcl::TPropInfo {                                                \
    .Name = #Prop,                                                  \
    .Kind = ::Vcl::TPropKind::PropKind,                             \
    .GetObject = [](::Vcl::TObject& o) -> ::Vcl::TPersistent* {     \
      return &static_cast<Cls&>(o).Getter();                        \
    },                                                              \
  }
// A nested object whose parts are set: Font.Height = -16.
#define VCL_PROP_OBJ(Cls, Prop, Getter) VCL_PROP_PERSISTENT(Cls, Prop, Object, Getter)
// A bitmap loaded from a resource of the form's module: Glyph = 'BACKSPACE'.
#define VCL_PROP_BITMAP(Cls, Prop, Getter) VCL_PROP_PERSISTENT(Cls, Prop, Bitmap, Getter)

// An event, the member Prop of Cls: its type gives the signature a handler must have.
#define VCL_PROP_EVENT(Cls, Prop)                                       \
  ::Vcl::TPropInfo {                                                    \
    .Name = #Prop,                                                      \
    .Kind = ::Vcl::TPropKind::Event,                                    \
    .SetEvent = [](::Vcl::TObject& o, const ::Vcl::TEventValue& v) {    \
      static_cast<Cls&>(o).Prop = std::get<decltype(Cls::Prop)>(v);     \
    },                                                                  \
    .EventSignature = ::Vcl::EventSignatureOf<decltype(Cls::Prop)>,     \
  }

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

// A handler of C (declared there or in its base B): the parameters after the sender make
// the event type it binds as, and that type's place in TEventValue is its signature.
template <class C, class B, class... Args>
TMethodInfo PublishMethod(std::string_view name, void (B::*method)(TObject*, Args...)) {
  static_assert(std::is_base_of_v<B, C>, "a handler of the class or of a base class");
  using TEvent = std::function<void(TObject*, Args...)>;
  return {name, EventSignatureOf<TEvent>, [method](TObject& self) -> TEventValue {
            C* instance = static_cast<C*>(&self);
            return TEvent([instance, method](TObject* sender, Args... args) {
              (instance->*method)(sender, args...);
            });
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
