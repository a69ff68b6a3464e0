#include "TAtSpiModule.h"

#include <atk-bridge.h>
#include <atk/atk.h>
#include <poll.h>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "atspi/TOwnBridge.h"
#include "vcl/TControl.h"
#include "vcl/TForm.h"
#include "win/Application.h"
#include "win/Codepage.h"
#include "win/Screen.h"
#include "win/Windows.h"

namespace Edita::AtSpi {

namespace {

// -- The objects -----------------------------------------------------------------------------

struct TNode;

// One GObject type for every node: an AtkObject whose children, name and states come from the
// node; the buttons' and the edit line's types add the action and text interfaces.
struct EditaAccessible {
  // Must stay first: GObject and the casts here treat a pointer to this struct as a pointer to its
  // parent type.
  AtkObject Parent;
  // Null once FreeNode has run, while others may still hold the object; each callback must allow
  // for that.
  TNode* Node;
};
struct EditaAccessibleClass {
  AtkObjectClass Parent;
};

// The module's side of an accessible object. A node owns one reference to Object and owns its
// Children, but holds forms and controls weakly, since they may be destroyed first. A window has
// only Form set, a control's node only Control, the root neither.
struct TNode {
  AtkObject* Object = nullptr;
  AtkRole Role = ATK_ROLE_UNKNOWN;
  Vcl::TWeakRef<Vcl::TForm> Form;                // the window's form (the window node)
  Vcl::TWeakRef<Vcl::TControl> Control;          // the control shown (controls' nodes)
  std::vector<TNode*> Children;
  std::string Name;                              // the last name given out
  std::string Text;                              // the edit line's text given out, UTF-8
  // The state last announced, which lets Pressed drop repeats.
  bool Pressed = false;
};

std::string NameOf(const TNode& node) {
  if (Vcl::TForm* form = node.Form.Get()) return Vcl::ToUtf8(form->Caption());
  Vcl::TControl* c = node.Control.Get();
  if (c == nullptr) return "";
  // An edit line is named by its label, never by what it holds.
  if (Vcl::TControl* label = c->AccessibleLabel()) return Vcl::ToUtf8(label->Caption());
  const Vcl::String& name = c->AccessibleName();
  return Vcl::ToUtf8(name.IsEmpty() ? c->Caption() : name);
}

TNode* NodeOf(AtkObject* object);

gint GetNChildren(AtkObject* object) {
  TNode* node = NodeOf(object);
  return node != nullptr ? static_cast<gint>(node->Children.size()) : 0;
}

// ATK expects a new reference that the caller releases, so the child is referenced here; an index
// out of range gives null.
AtkObject* RefChild(AtkObject* object, gint i) {
  TNode* node = NodeOf(object);
  if (node == nullptr || i < 0 || static_cast<std::size_t>(i) >= node->Children.size()) return nullptr;
  return ATK_OBJECT(g_object_ref(node->Children[static_cast<std::size_t>(i)]->Object));
}

gint WindowIndexInParent(AtkObject* object);

gint GetIndexInParent(AtkObject* object) {
  AtkObject* parent = atk_object_get_parent(object);
  if (TNode* node = NodeOf(object); node != nullptr && node->Form)
    return WindowIndexInParent(object);
  TNode* p = parent != nullptr ? NodeOf(parent) : nullptr;
  if (p == nullptr) return -1;
  for (std::size_t i = 0; i < p->Children.size(); ++i)
    if (p->Children[i]->Object == object) return static_cast<gint>(i);
  return -1;
}

const gchar* GetName(AtkObject* object) {
  TNode* node = NodeOf(object);
  if (node == nullptr) return "";
  // ATK gets a bare pointer, so the string is kept in the node and lasts until the next call or
  // FreeNode. The application keeps the name set at start, as NameOf would find neither form nor
  // control and return an empty one.
  if (node->Role != ATK_ROLE_APPLICATION) node->Name = NameOf(*node);
  return node->Name.c_str();
}

AtkStateSet* RefStateSet(AtkObject* object) {
  AtkStateSet* set = atk_state_set_new();
  TNode* node = NodeOf(object);
  if (node == nullptr) {
    atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
    return set;
  }
  Vcl::TControl* c = node->Control.Get();
  if (node->Form || c != nullptr) {
    atk_state_set_add_state(set, ATK_STATE_VISIBLE);
    atk_state_set_add_state(set, ATK_STATE_SHOWING);
  }
  // A control drawn greyed (the existing text) is not enabled.
  if (node->Form || (c != nullptr && c->Enabled())) {
    atk_state_set_add_state(set, ATK_STATE_ENABLED);
    atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
  }
  if (node->Form) atk_state_set_add_state(set, ATK_STATE_ACTIVE);
  if (node->Role == ATK_ROLE_PUSH_BUTTON || node->Role == ATK_ROLE_TOGGLE_BUTTON)
    atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
  if (node->Role == ATK_ROLE_TOGGLE_BUTTON) {
    atk_state_set_add_state(set, ATK_STATE_CHECKABLE);
    if (c != nullptr && c->AccessibleChecked()) atk_state_set_add_state(set, ATK_STATE_CHECKED);
  }
  if (node->Role == ATK_ROLE_TEXT) {
    atk_state_set_add_state(set, ATK_STATE_FOCUSABLE);
    atk_state_set_add_state(set, ATK_STATE_FOCUSED);  // the edit line has the keyboard
    atk_state_set_add_state(set, ATK_STATE_SINGLE_LINE);
    atk_state_set_add_state(set, ATK_STATE_EDITABLE);
  }
  if (node->Pressed) atk_state_set_add_state(set, ATK_STATE_PRESSED);
  return set;
}

void ComponentInit(AtkComponentIface* iface);
AtkRelationSet* RefRelationSet(AtkObject* object);

G_DEFINE_TYPE_WITH_CODE(EditaAccessible, edita_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, ComponentInit))

void edita_accessible_init(EditaAccessible* self) { self->Node = nullptr; }

void edita_accessible_class_init(EditaAccessibleClass* klass) {
  AtkObjectClass* atk = ATK_OBJECT_CLASS(klass);
  atk->get_n_children = GetNChildren;
  atk->ref_child = RefChild;
  atk->get_index_in_parent = GetIndexInParent;
  atk->get_name = GetName;
  atk->ref_state_set = RefStateSet;
  atk->ref_relation_set = RefRelationSet;
}

// The type check comes before the cast because a parent can be an object of another type. Buttons
// and edit lines pass it, being derived from EditaAccessible, and the cast holds because that
// struct is their first member.
TNode* NodeOf(AtkObject* object) {
  if (!G_TYPE_CHECK_INSTANCE_TYPE(object, edita_accessible_get_type())) return nullptr;
  return reinterpret_cast<EditaAccessible*>(object)->Node;
}

// The buttons: one action, "click", a press and release at the key's centre posted to its
// window, so the key works, looks and speaks as under a finger.
gboolean DoAction(AtkAction* action, gint i) {
  TNode* node = NodeOf(ATK_OBJECT(action));
  Vcl::TControl* c = node != nullptr ? node->Control.Get() : nullptr;
  Vcl::TForm* form = c != nullptr ? c->ParentForm() : nullptr;
  if (i != 0 || form == nullptr || !form->Showing()) return FALSE;
  const Win::LPARAM at = Win::MakePointParam(c->Left() + c->Width() / 2, c->Top() + c->Height() / 2);
  Win::PostMessageA(form->Handle(), Win::WM_LBUTTONDOWN, 1, at);
  Win::PostMessageA(form->Handle(), Win::WM_LBUTTONUP, 0, at);
  return TRUE;
}
gint GetNActions(AtkAction*) { return 1; }
const gchar* GetActionName(AtkAction*, gint i) { return i == 0 ? "click" : nullptr; }
const gchar* GetActionDescription(AtkAction* action, gint i);

void ActionInit(AtkActionIface* iface) {
  iface->do_action = DoAction;
  iface->get_n_actions = GetNActions;
  iface->get_name = GetActionName;
  iface->get_description = GetActionDescription;
}

struct EditaButton {
  EditaAccessible Parent;
};
struct EditaButtonClass {
  EditaAccessibleClass Parent;
};
G_DEFINE_TYPE_WITH_CODE(EditaButton, edita_button, edita_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, ActionInit))
void edita_button_init(EditaButton*) {}
void edita_button_class_init(EditaButtonClass*) {}

// The edit line's text, in characters.
std::string CurrentText(TNode* node) {
  // Read from the control at each call, so the text methods never answer from a stale copy; a
  // missing control reads as empty text.
  Vcl::TControl* c = node != nullptr ? node->Control.Get() : nullptr;
  return c != nullptr ? Vcl::ToUtf8(c->Caption()) : "";
}

gchar* GetText(AtkText* text, gint start, gint end) {
  const std::string s = CurrentText(NodeOf(ATK_OBJECT(text)));
  const glong count = g_utf8_strlen(s.c_str(), -1);
  // A negative end means the end of the text. End is corrected before start, so that 0 <= start <=
  // end <= count holds for g_utf8_substring. With "día" (3 characters, 4 bytes), 1 to -1 becomes 1
  // to 3 and gives "ía"; 5 to 2 becomes 2 to 2 and gives an empty string. The caller frees the
  // result.
  if (end < 0 || end > count) end = static_cast<gint>(count);
  if (start < 0) start = 0;
  if (start > end) start = end;
  return g_utf8_substring(s.c_str(), start, end);
}
gint GetCharacterCount(AtkText* text) {
  return static_cast<gint>(g_utf8_strlen(CurrentText(NodeOf(ATK_OBJECT(text))).c_str(), -1));
}
// The caret is reported after the last character, which agrees with the position TextChanged
// announces.
gint GetCaretOffset(AtkText* text) { return GetCharacterCount(text); }
gunichar GetCharacterAtOffset(AtkText* text, gint offset) {
  const std::string s = CurrentText(NodeOf(ATK_OBJECT(text)));
  // The offset counts characters, not bytes; one equal to the length is already outside and gives
  // 0.
  if (offset < 0 || offset >= g_utf8_strlen(s.c_str(), -1)) return 0;
  return g_utf8_get_char(g_utf8_offset_to_pointer(s.c_str(), offset));
}

gchar* GetStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                         gint* end);
gchar* GetTextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                       gint* end);

void TextInit(AtkTextIface* iface) {
  iface->get_text = GetText;
  iface->get_character_count = GetCharacterCount;
  iface->get_caret_offset = GetCaretOffset;
  iface->get_character_at_offset = GetCharacterAtOffset;
  iface->get_string_at_offset = GetStringAtOffset;
  iface->get_text_at_offset = GetTextAtOffset;
}

// The edit line changed by a screen reader or a switch-access client goes in as typing does:
// each character a WM_CHAR to the form's window, each character erased a Backspace key-down and
// key-up, clearing the line the Delete key's, posted in order as a click's press and release
// are and delivered before the next request is read. So the dialog's own rules apply as for a
// key (its case rules, the characters it rejects, what it says), only the typed part changes,
// and the text-changed events follow from the change itself. The dialog types and erases at
// its caret, the end, alone: an insertion elsewhere and a deletion that would leave text after
// it are refused, since typing that text again would pass it through the case rules a second
// time and change it. Offsets are the edit line's own, which holds the typed part only: a
// deletion reaching before it is clamped to it, and the existing text is never reached.
void PostKey(Win::HWND window, Win::WPARAM key) {
  Win::PostMessageA(window, Win::WM_KEYDOWN, key, 1);
  Win::PostMessageA(window, Win::WM_KEYUP, key, static_cast<Win::LPARAM>(0xC0000001u));
}

// The form's window of the edit line, where it is shown and takes input; else a diagnostic.
Win::HWND EditTarget(TNode* node, const char* what) {
  Vcl::TControl* c = node != nullptr ? node->Control.Get() : nullptr;
  Vcl::TForm* form = c != nullptr ? c->ParentForm() : nullptr;
  if (form != nullptr && form->Showing() && !form->Closing()) return form->Handle();
  Win::Diagnostic(std::string("AT-SPI: ") + what + " refused: the edit line's window is not shown");
  return Win::NullWindow;
}

// The characters of utf8 as typed: each a WM_CHAR with its Windows-1252 byte; one the code page
// has no byte for no keyboard can type into the dialog either, and is left out, said once.
// Returns how many were posted.
gint PostCharacters(Win::HWND window, std::string_view utf8) {
  gint posted = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t from = at;
    const char32_t cp = Win::DecodeUtf8(utf8, at);
    const std::optional<std::uint8_t> byte = Win::CodePointToAnsi(cp);
    if (byte && cp != U'\uFFFD') {
      Win::PostMessageA(window, Win::WM_CHAR, *byte, 1);
      ++posted;
    } else if (cp == U'\uFFFD' && utf8.substr(from, at - from) != "\xEF\xBF\xBD") {
      Win::Diagnostic("AT-SPI: not typed into the edit line: malformed UTF-8 at byte " +
                      std::to_string(from));
    } else {
      Win::Diagnostic("AT-SPI: not typed into the edit line: " + Win::DescribeUnmappable(cp));
    }
  }
  return posted;
}

void InsertText(AtkEditableText* editable, const gchar* string, gint length, gint* position) {
  TNode* node = NodeOf(ATK_OBJECT(editable));
  const gint count = GetCharacterCount(ATK_TEXT(editable));
  const gint at = position == nullptr || *position < 0 || *position > count ? count : *position;
  if (string == nullptr) return;
  if (at != count) {
    Win::Diagnostic("AT-SPI: an insertion at character " + std::to_string(at) +
                    " of the edit line's " + std::to_string(count) +
                    " refused: the dialog types at the end only");
    return;
  }
  const Win::HWND window = EditTarget(node, "an insertion");
  if (window == Win::NullWindow) return;
  // The length is in bytes; one longer than the string ends at its end.
  const std::string_view text(
      string, length < 0 ? std::strlen(string) : strnlen(string, static_cast<std::size_t>(length)));
  const gint posted = PostCharacters(window, text);
  if (position != nullptr) *position = at + posted;
}

void DeleteText(AtkEditableText* editable, gint start, gint end) {
  TNode* node = NodeOf(ATK_OBJECT(editable));
  const gint count = GetCharacterCount(ATK_TEXT(editable));
  if (end < 0 || end > count) end = count;
  if (start < 0) start = 0;
  if (start >= end) return;
  if (end != count) {
    Win::Diagnostic("AT-SPI: a deletion of characters " + std::to_string(start) + " to " +
                    std::to_string(end) + " of the edit line's " + std::to_string(count) +
                    " refused: the dialog erases from the end only");
    return;
  }
  const Win::HWND window = EditTarget(node, "a deletion");
  if (window == Win::NullWindow) return;
  for (gint i = start; i < end; ++i) PostKey(window, Win::VK_BACK);
}

void SetTextContents(AtkEditableText* editable, const gchar* string) {
  TNode* node = NodeOf(ATK_OBJECT(editable));
  const Win::HWND window = EditTarget(node, "new contents");
  if (window == Win::NullWindow) return;
  if (GetCharacterCount(ATK_TEXT(editable)) > 0) PostKey(window, Win::VK_DELETE);
  if (string != nullptr) PostCharacters(window, string);
}

// The dialog has no clipboard and no attributes of its own: copy, cut, paste and run attributes
// are left to ATK's defaults, which do nothing.
void EditableTextInit(AtkEditableTextIface* iface) {
  iface->set_text_contents = SetTextContents;
  iface->insert_text = InsertText;
  iface->delete_text = DeleteText;
}

struct EditaText {
  EditaAccessible Parent;
};
struct EditaTextClass {
  EditaAccessibleClass Parent;
};
G_DEFINE_TYPE_WITH_CODE(EditaText, edita_text, edita_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_TEXT, TextInit)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_EDITABLE_TEXT, EditableTextInit))
void edita_text_init(EditaText*) {}
void edita_text_class_init(EditaTextClass*) {}

// -- Events ----------------------------------------------------------------------------------

// Where the dialog runs on a thread of its own beside a toolkit's bridge, it is served by a
// bridge of our own (TOwnBridge), and our objects' events go to that bridge alone, never through
// ATK's signals: the toolkit's bridge hears every AtkObject signal of the process through
// emission hooks, on whatever thread emits it, and would serve our objects from its own thread.
// Decided as each dialog's first window is published, by the thread it runs on; read by the
// host's root class from the toolkit's thread too.
std::atomic<bool> gOwnMode = false;
TOwnBridge* gOwn = nullptr;  // while a window of ours is published in that case

void Emit(AtkObject* object, const char* signal, ...) {
  va_list args;
  va_start(args, signal);
  guint id = 0;
  GQuark detail = 0;
  if (gOwnMode) {
    if (gOwn != nullptr) gOwn->Emit(object, signal, args);
  } else if (g_signal_parse_name(signal, G_OBJECT_TYPE(object), &id, &detail, TRUE)) {
    g_signal_emit_valist(object, id, detail, args);
  }
  va_end(args);
}

void NotifyState(AtkObject* object, AtkStateType state, gboolean on) {
  if (!gOwnMode)
    atk_object_notify_state_change(object, state, on);
  else if (gOwn != nullptr)
    gOwn->StateChanged(object, state, on != FALSE);
}

void NotifyName(AtkObject* object) {
  if (!gOwnMode)
    g_object_notify(G_OBJECT(object), "accessible-name");
  else if (gOwn != nullptr)
    gOwn->NameChanged(object);
}

TNode* NewNode(GType type, AtkRole role, AtkObject* parent) {
  auto* node = new TNode;
  node->Object = ATK_OBJECT(g_object_new(type, nullptr));
  reinterpret_cast<EditaAccessible*>(node->Object)->Node = node;
  node->Role = role;
  if (gOwnMode) {
    // Set as ATK's setters would, without their notifications (see Emit).
    node->Object->role = role;
    if (parent != nullptr) node->Object->accessible_parent = ATK_OBJECT(g_object_ref(parent));
    return node;
  }
  atk_object_set_role(node->Object, role);
  if (parent != nullptr) atk_object_set_parent(node->Object, parent);
  return node;
}

void FreeNode(TNode* node) {
  for (TNode* child : node->Children) FreeNode(child);
  // The bridge or a reader's request may still hold a reference, so the unref below need not
  // destroy the object. Clearing the link first keeps later callbacks away from the deleted node.
  reinterpret_cast<EditaAccessible*>(node->Object)->Node = nullptr;  // defunct from now on
  g_object_unref(node->Object);
  delete node;
}

// -- What screen readers read beyond names and states ------------------------------------------

// Where a form's window is, in device pixels: where the window system finds it now (a window
// manager or another client may have moved it), else where the form asked for it (centred on
// the monitor for the centred positions).
Win::TPoint WindowOrigin(Vcl::TForm& form) {
  if (const std::optional<Win::TPoint> now = Win::NativeWindowOrigin(form.Handle())) return *now;
  const Win::TWindowPlace place =
      Win::PlaceWindow(Win::CurrentScreen(), form.Width(), form.Height());
  return form.Centred() ? Win::TPoint{place.Left, place.Top} : Win::TPoint{form.Left(), form.Top()};
}

// Where a node is drawn, in device pixels: of the window's client area (ATK_XY_WINDOW) or of the
// screen, as the form's scale draws it.
void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType type) {
  *x = *y = *width = *height = 0;
  TNode* node = NodeOf(ATK_OBJECT(component));
  if (node == nullptr) return;
  Vcl::TForm* form = node->Form.Get();
  Vcl::TControl* c = node->Control.Get();
  if (form == nullptr && c != nullptr) form = c->ParentForm();
  if (form == nullptr) return;
  const double scale = form->Scale();
  const auto px = [scale](int v) { return static_cast<gint>(v * scale + 0.5); };
  Win::TPoint origin{0, 0};
  if (type == ATK_XY_SCREEN) origin = WindowOrigin(*form);
  if (c != nullptr && !node->Form) {
    *x = origin.X + px(c->Left());
    *y = origin.Y + px(c->Top());
    *width = px(c->Width());
    *height = px(c->Height());
    if (type == ATK_XY_PARENT) *x = px(c->Left()), *y = px(c->Top());
  } else {
    *x = origin.X;
    *y = origin.Y;
    *width = px(form->Width());
    *height = px(form->Height());
  }
}

void ComponentInit(AtkComponentIface* iface) { iface->get_extents = GetExtents; }

TNode* NodeOfControl(const Vcl::TControl& control);

// An edit line labelled by its title, and the title the label for it.
AtkRelationSet* RefRelationSet(AtkObject* object) {
  AtkRelationSet* set = ATK_OBJECT_CLASS(edita_accessible_parent_class)->ref_relation_set(object);
  TNode* node = NodeOf(object);
  Vcl::TControl* c = node != nullptr ? node->Control.Get() : nullptr;
  if (c == nullptr) return set;
  if (Vcl::TControl* label = c->AccessibleLabel())
    if (TNode* target = NodeOfControl(*label))
      atk_relation_set_add_relation_by_type(set, ATK_RELATION_LABELLED_BY, target->Object);
  if (node->Role == ATK_ROLE_LABEL)
    if (Vcl::TComponent* owner = c->Owner())
      for (int i = 0; i < owner->ComponentCount(); ++i)
        if (auto* other = dynamic_cast<Vcl::TControl*>(owner->Components(i));
            other != nullptr && other->AccessibleLabel() == c)
          if (TNode* target = NodeOfControl(*other))
            atk_relation_set_add_relation_by_type(set, ATK_RELATION_LABEL_FOR, target->Object);
  return set;
}

const gchar* GetActionDescription(AtkAction* action, gint i) {
  TNode* node = NodeOf(ATK_OBJECT(action));
  Vcl::TControl* c = node != nullptr ? node->Control.Get() : nullptr;
  if (i != 0 || c == nullptr) return nullptr;
  static thread_local std::string description;
  description = Vcl::ToUtf8(c->AccessibleDescription());
  return description.c_str();
}

// The stretch of the edit line's text around offset, in characters: the character, the word
// (a run of non-blanks and the blanks after it) or the whole line.
gchar* TextAround(AtkText* text, gint offset, int unit, gint* start, gint* end) {
  const std::string s = CurrentText(NodeOf(ATK_OBJECT(text)));
  std::vector<gunichar> chars;
  for (const char* p = s.c_str(); *p != '\0'; p = g_utf8_next_char(p))
    chars.push_back(g_utf8_get_char(p));
  const auto n = static_cast<gint>(chars.size());
  if (offset < 0) offset = 0;
  if (offset > n) offset = n;
  gint a = offset, b = offset;
  if (unit == 0) {
    b = offset < n ? offset + 1 : n;
  } else if (unit == 1) {
    while (a > 0 && !(g_unichar_isspace(chars[a - 1]) && (a >= n || !g_unichar_isspace(chars[a]))))
      --a;
    b = a;
    while (b < n && !g_unichar_isspace(chars[b])) ++b;
    while (b < n && g_unichar_isspace(chars[b])) ++b;
  } else {
    a = 0;
    b = n;
  }
  *start = a;
  *end = b;
  return g_utf8_substring(s.c_str(), a, b);
}

gchar* GetStringAtOffset(AtkText* text, gint offset, AtkTextGranularity granularity, gint* start,
                         gint* end) {
  const int unit = granularity == ATK_TEXT_GRANULARITY_CHAR   ? 0
                   : granularity == ATK_TEXT_GRANULARITY_WORD ? 1
                                                              : 2;
  return TextAround(text, offset, unit, start, end);
}

gchar* GetTextAtOffset(AtkText* text, gint offset, AtkTextBoundary boundary, gint* start,
                       gint* end) {
  const int unit =
      boundary == ATK_TEXT_BOUNDARY_CHAR                                                   ? 0
      : boundary == ATK_TEXT_BOUNDARY_WORD_START || boundary == ATK_TEXT_BOUNDARY_WORD_END ? 1
                                                                                           : 2;
  return TextAround(text, offset, unit, start, end);
}

// The dialog's window: an AtkWindow, so its opening can be announced as a window's activation.
struct EditaWindow {
  EditaAccessible Parent;
};
struct EditaWindowClass {
  EditaAccessibleClass Parent;
};
void WindowInit(AtkWindowIface*) {}
G_DEFINE_TYPE_WITH_CODE(EditaWindow, edita_window, edita_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_WINDOW, WindowInit))
void edita_window_init(EditaWindow*) {}
void edita_window_class_init(EditaWindowClass*) {}

// -- The application ---------------------------------------------------------------------------

// The windows shown, in order; their parent is our application object, or the host's where the
// host's toolkit had given ATK a root before us (a GTK program): its tree stays whole, and our
// windows are added to it as more of its windows.
TNode* gRoot = nullptr;
// Global so that the pointer handed out by GetToolkitName stays valid after the call.
std::string gToolkitName = "edita";

struct THostRoot {
  AtkObject* Root = nullptr;
  gint (*NChildren)(AtkObject*) = nullptr;
  AtkObject* (*RefChild)(AtkObject*, gint) = nullptr;
};
THostRoot gHost;

AtkObject* GetRoot() { return gRoot != nullptr ? gRoot->Object : nullptr; }
const gchar* GetToolkitName() { return gToolkitName.c_str(); }
const gchar* GetToolkitVersion() { return "1"; }

// -- Keys --------------------------------------------------------------------------------------

// The bridge's key listeners (it passes each key to the screen readers, which may take it). A
// toolkit's root keeps its own: its bridge listens to its toolkit's keys, not to ours.
struct TKeyListener {
  guint Id = 0;
  AtkKeySnoopFunc Listener = nullptr;
  gpointer Data = nullptr;
};
std::vector<TKeyListener> gKeyListeners;
guint gLastKeyListener = 0;

guint AddKeyEventListener(AtkKeySnoopFunc listener, gpointer data) {
  gKeyListeners.push_back({++gLastKeyListener, listener, data});
  return gLastKeyListener;
}

void RemoveKeyEventListener(guint id) {
  std::erase_if(gKeyListeners, [id](const TKeyListener& l) { return l.Id == id; });
}

// The X keysym of a key that types nothing, with the text a toolkit gives such a key; 0 for a key
// that types a character (its keysym comes with the character).
std::pair<guint, const char*> NamedKeysym(std::uint16_t key) {
  switch (key) {
    case Win::VK_BACK: return {0xFF08, "\b"};
    case Win::VK_TAB: return {0xFF09, "\t"};
    case Win::VK_RETURN: return {0xFF0D, "\r"};
    case Win::VK_ESCAPE: return {0xFF1B, "\x1b"};
    case Win::VK_CLEAR: return {0xFF9D, ""};  // the keypad's 5, Num Lock off
    case Win::VK_PRIOR: return {0xFF55, ""};
    case Win::VK_NEXT: return {0xFF56, ""};
    case Win::VK_END: return {0xFF57, ""};
    case Win::VK_HOME: return {0xFF50, ""};
    case Win::VK_LEFT: return {0xFF51, ""};
    case Win::VK_UP: return {0xFF52, ""};
    case Win::VK_RIGHT: return {0xFF53, ""};
    case Win::VK_DOWN: return {0xFF54, ""};
    case Win::VK_INSERT: return {0xFF63, ""};
    case Win::VK_DELETE: return {0xFFFF, ""};
    case Win::VK_SHIFT:
    case Win::VK_LSHIFT: return {0xFFE1, ""};
    case Win::VK_RSHIFT: return {0xFFE2, ""};
    case Win::VK_CONTROL: return {0xFFE3, ""};
    case Win::VK_MENU: return {0xFFE9, ""};
    case Win::VK_CAPITAL: return {0xFFE5, ""};
    default:
      if (key >= Win::VK_F1 && key < Win::VK_F1 + 24) return {0xFFBE + (key - Win::VK_F1), ""};
      return {0, ""};
  }
}

// The keysym of a key that types a character, when no character came (a key the dialog's
// layout has no character for): its unshifted ASCII.
guint CharacterKeysym(std::uint16_t key) {
  if (key >= 'A' && key <= 'Z') return key - 'A' + 'a';
  if ((key >= '0' && key <= '9') || key == Win::VK_SPACE) return key;
  if (key >= Win::VK_NUMPAD0 && key <= Win::VK_NUMPAD0 + 9) return 0xFFB0 + (key - Win::VK_NUMPAD0);
  if (key >= Win::VK_MULTIPLY && key <= Win::VK_DIVIDE) return 0xFFAA + (key - Win::VK_MULTIPLY);
  return 0;
}

// ATK's modifier bits, as X's: Shift, Lock, Control, Mod1 (Alt).
constexpr guint kShiftMask = 1, kLockMask = 2, kControlMask = 4, kAltMask = 8;

AtkObject* WindowsParent() {
  return gHost.Root != nullptr && !gOwnMode ? gHost.Root : gRoot->Object;
}
// Where our windows begin among the parent's children.
gint FirstWindowIndex() {
  return gHost.Root != nullptr && !gOwnMode && gHost.NChildren != nullptr
             ? gHost.NChildren(gHost.Root)
             : 0;
}

// The host's root class answers for its own children, then for ours.
gint HostGetNChildren(AtkObject* object) {
  const gint own = gHost.NChildren != nullptr ? gHost.NChildren(object) : 0;
  return object == gHost.Root && !gOwnMode ? own + static_cast<gint>(gRoot->Children.size()) : own;
}

AtkObject* HostRefChild(AtkObject* object, gint i) {
  if (object == gHost.Root && !gOwnMode) {
    const gint own = gHost.NChildren != nullptr ? gHost.NChildren(object) : 0;
    const auto ours = static_cast<std::size_t>(i - own);
    if (i >= own && ours < gRoot->Children.size())
      return ATK_OBJECT(g_object_ref(gRoot->Children[ours]->Object));
  }
  return gHost.RefChild != nullptr ? gHost.RefChild(object, i) : nullptr;
}

gint WindowIndexInParent(AtkObject* object) {
  for (std::size_t i = 0; i < gRoot->Children.size(); ++i)
    if (gRoot->Children[i]->Object == object) return FirstWindowIndex() + static_cast<gint>(i);
  return -1;
}

// The node of a form's window or of a control shown in one; none before the module works (no
// window is published until then).
TNode* NodeOfControl(const Vcl::TControl& control) {
  if (gRoot == nullptr) return nullptr;
  for (TNode* window : gRoot->Children) {
    if (window->Form.Get() == &control) return window;
    for (TNode* child : window->Children)
      if (child->Control.Get() == &control) return child;
  }
  return nullptr;
}

// A GMainContext held acquired from a wait's Prepare to its Dispatch, and released however the
// Dispatch ends (a callback that throws included), or at once where the Prepare stops halfway.
class TAcquiredContext {
 public:
  TAcquiredContext() = default;
  explicit TAcquiredContext(GMainContext* context)
      : FContext(g_main_context_acquire(context) ? context : nullptr) {}
  TAcquiredContext(TAcquiredContext&& other) noexcept
      : FContext(std::exchange(other.FContext, nullptr)) {}
  TAcquiredContext& operator=(TAcquiredContext&& other) noexcept {
    if (this != &other) {
      Release();
      FContext = std::exchange(other.FContext, nullptr);
    }
    return *this;
  }
  TAcquiredContext(const TAcquiredContext&) = delete;
  TAcquiredContext& operator=(const TAcquiredContext&) = delete;
  ~TAcquiredContext() { Release(); }
  explicit operator bool() const { return FContext != nullptr; }
  void Release() {
    if (FContext != nullptr) g_main_context_release(std::exchange(FContext, nullptr));
  }

 private:
  GMainContext* FContext = nullptr;
};

// The GLib main context the bridge's connections live in, a context of the module's own, run
// by the pump: prepared and queried before each wait, checked and dispatched after it. The
// host's default context is never iterated, so a GLib or GTK host's own sources do not run
// inside the dialog.
struct TContextPump {
  GMainContext* Context = nullptr;
  std::vector<GPollFD> Fds;
  gint Priority = 0;
  TAcquiredContext Held;
  std::size_t First = 0;  // where this context's descriptors begin among the wait's

  void Prepare(std::vector<pollfd>& descriptors, int& timeoutMs) {
    Held.Release();  // a Prepare without its Dispatch before (it cannot happen; costs nothing)
    TAcquiredContext held(Context);
    if (!held) return;
    g_main_context_prepare(Context, &Priority);
    gint timeout = -1;
    for (;;) {
      const gint n = g_main_context_query(Context, Priority, &timeout, Fds.data(), static_cast<gint>(Fds.size()));
      if (static_cast<std::size_t>(n) <= Fds.size()) {
        Fds.resize(static_cast<std::size_t>(n));
        break;
      }
      Fds.resize(static_cast<std::size_t>(n));
    }
    First = descriptors.size();
    for (const GPollFD& fd : Fds) descriptors.push_back({fd.fd, static_cast<short>(fd.events), 0});
    if (timeout >= 0 && (timeoutMs < 0 || timeout < timeoutMs)) timeoutMs = timeout;
    Held = std::move(held);
  }

  // After the wait, with what it found on the descriptors Prepare added.
  void Dispatch(std::span<const pollfd> descriptors) {
    const TAcquiredContext held = std::move(Held);
    if (!held) return;
    for (std::size_t i = 0; i < Fds.size(); ++i)
      Fds[i].revents = First + i < descriptors.size() ? static_cast<gushort>(descriptors[First + i].revents) : 0;
    if (g_main_context_check(Context, Priority, Fds.data(), static_cast<gint>(Fds.size())))
      g_main_context_dispatch(Context);
  }
};

// ATK before 2.50 has no "announcement" signal, which the bridge already listens for
// ("Gtk:AtkObject:announcement") and passes on as AT-SPI's object:announcement: where ATK lacks
// it, it is added to AtkObject before the bridge starts, with ATK's own signature.
void EnsureAnnouncementSignal() {
  g_type_class_unref(g_type_class_ref(ATK_TYPE_OBJECT));
  if (g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0) return;
  g_signal_new("announcement", ATK_TYPE_OBJECT, G_SIGNAL_RUN_LAST, 0, nullptr, nullptr, nullptr,
               G_TYPE_NONE, 1, G_TYPE_STRING);
}

// The bridge finds the signals it listens to by their types' names as it starts: the window
// interface and our types are registered before, or a window's activation would go unheard.
void RegisterTypes() {
  g_type_class_unref(g_type_class_ref(edita_window_get_type()));
  g_type_class_unref(g_type_class_ref(edita_button_get_type()));
  g_type_class_unref(g_type_class_ref(edita_text_get_type()));
  g_type_ensure(ATK_TYPE_WINDOW);
  g_type_ensure(ATK_TYPE_TEXT);
  g_type_ensure(ATK_TYPE_EDITABLE_TEXT);
  g_type_ensure(ATK_TYPE_COMPONENT);
}

// How long after a window is published its opening is first told.
constexpr guint kOpeningMs = 250;

// NO_AT_BRIDGE (kiosks set it to keep toolkits off the accessibility bus) is respected unless
// EDITA_A11Y asks for screen readers explicitly, as the runtime read it; each case says which
// happened.
bool BridgeAllowed() {
  const char* refused = g_getenv("NO_AT_BRIDGE");
  if (refused == nullptr || *refused == '\0') return true;
  if (Vcl::Accessibility().ScreenReadersForced()) {
    std::string asked;
    for (const char* c = g_getenv("EDITA_A11Y"); c != nullptr && *c != '\0' && asked.size() < 40; ++c)
      asked += *c >= 0x20 && *c < 0x7F ? *c : '?';
    Win::Diagnostic("AT-SPI: NO_AT_BRIDGE is set, but EDITA_A11Y=" + asked +
                    " asks for screen readers: serving them");
    return true;
  }
  Win::Diagnostic(
      "AT-SPI: NO_AT_BRIDGE is set: screen readers see nothing (EDITA_A11Y=1 serves them all the "
      "same)");
  return false;
}

// The bridge started with NO_AT_BRIDGE out of its way (it refuses to start under it), put back
// at once.
int StartBridge() {
  const char* refused = g_getenv("NO_AT_BRIDGE");
  const std::string saved = refused != nullptr ? refused : "";
  if (refused != nullptr) g_unsetenv("NO_AT_BRIDGE");
  const int started = atk_bridge_adaptor_init(nullptr, nullptr);
  if (refused != nullptr) g_setenv("NO_AT_BRIDGE", saved.c_str(), TRUE);
  return started;
}

// A toolkit's root served by its bridge from the host's loop cannot take our window from a
// thread of the dialog's own (the non-blocking call): its bridge would run there, beside the
// toolkit's thread. The host's loop is this thread's when this thread owns the default context
// (a call made from inside it) or nobody runs that loop.
bool OnTheHostsLoop() {
  GMainContext* host = g_main_context_default();
  if (g_main_context_is_owner(host)) return true;
  if (!g_main_context_acquire(host)) return false;
  g_main_context_release(host);
  return true;
}

class TAtSpiModule : public Vcl::TAccessibilityModule {
 public:
  TAtSpiModule() {
    if (!BridgeAllowed()) return;
    EnsureAnnouncementSignal();
    RegisterTypes();
    gToolkitName = std::string(Win::ApplicationName());
    FPump.Context = g_main_context_new();
    AtkUtilClass* util = ATK_UTIL_CLASS(g_type_class_ref(ATK_TYPE_UTIL));
    AtkObject* hostRoot = util->get_root != nullptr ? util->get_root() : nullptr;
    // A dialog on a thread of its own beside the host's toolkit, whose bridge is the process's
    // one and runs on the toolkit's thread: our windows are an application of their own, served
    // by a bridge of ours from our context while they show; the host's root, its name and its
    // bridge are left alone (decided again as each dialog shows, AddWindow).
    // So is a dialog on a thread of its own beside a host whose loop another thread runs (a Qt
    // host, with no ATK root): ATK's bridge would stay registered after it with nothing to
    // answer for it, and a screen reader's every call to it would wait for its time-out.
    gOwnMode = !OnTheHostsLoop();
    gRoot = NewNode(edita_accessible_get_type(), ATK_ROLE_APPLICATION, nullptr);
    gRoot->Name = gToolkitName;
    if (hostRoot != nullptr) {
      // A toolkit's: its root, its name and its bridge (GTK starts it) are kept.
      gHost.Root = hostRoot;
      AtkObjectClass* klass = ATK_OBJECT_GET_CLASS(hostRoot);
      gHost.NChildren = klass->get_n_children;
      gHost.RefChild = klass->ref_child;
      klass->get_n_children = HostGetNChildren;
      klass->ref_child = HostRefChild;
    } else {
      util->get_root = GetRoot;
      util->get_toolkit_name = GetToolkitName;
      util->get_toolkit_version = GetToolkitVersion;
      util->add_key_event_listener = AddKeyEventListener;
      util->remove_key_event_listener = RemoveKeyEventListener;
    }
    if (!gOwnMode && !StartOurBridge()) return;
    FWorking = true;
    Win::SetWaitSource({[this](std::vector<pollfd>& fds, int& timeoutMs) {
                          ShowPending();
                          FPump.Prepare(fds, timeoutMs);
                        },
                        [this](std::span<const pollfd> fds) { FPump.Dispatch(fds); }});
  }

  // The runtime tells us of a form as its window appears, before the dialog has given its
  // controls their roles: its objects are made at the next wait, before any request is read.
  void FormShown(Vcl::TForm& form) override {
    if (!FWorking) return;
    FormHidden(form);
    FPending.emplace_back(&form);
  }

  void FormHidden(Vcl::TForm& form) override {
    if (!FWorking) return;
    std::erase_if(FPending,
                  [&](const Vcl::TWeakRef<Vcl::TForm>& f) { return !f || f.Get() == &form; });
    // A form destroyed without closing leaves its window behind: it goes with the next one.
    for (std::size_t i = gRoot->Children.size(); i-- > 0;) {
      TNode* window = gRoot->Children[i];
      if (window->Form && window->Form.Get() != &form) continue;
      const gint index = FirstWindowIndex() + static_cast<gint>(i);
      gRoot->Children.erase(gRoot->Children.begin() + static_cast<std::ptrdiff_t>(i));
      Emit(WindowsParent(), "children-changed::remove", static_cast<guint>(index), window->Object);
      FreeNode(window);
    }
    if (gHost.Root != nullptr && gRoot->Children.empty() && FPending.empty()) UseOurContext(false);
    // Our own application leaves the bus with its last window, from the dialog's thread.
    if (gOwn != nullptr && gRoot->Children.empty() && FPending.empty())
      delete std::exchange(gOwn, nullptr);
  }

  // A form still to be shown has no objects yet: they are made with what it then shows.
  void TextChanged(Vcl::TControl& control, const Vcl::String& before) override {
    TNode* node = NodeOfControl(control);
    if (node == nullptr) return;
    if (node->Role != ATK_ROLE_TEXT) {
      NotifyName(node->Object);
      return;
    }
    const std::string old = Vcl::ToUtf8(before), now = Vcl::ToUtf8(control.Caption());
    // What changed: the common start kept, the rest of the old deleted, the rest of the new
    // inserted, in characters.
    std::size_t same = 0;
    while (same < old.size() && same < now.size() && old[same] == now[same]) ++same;
    while (same > 0 && (static_cast<unsigned char>(old[same]) & 0xC0) == 0x80) --same;
    const gint at = static_cast<gint>(g_utf8_strlen(old.c_str(), static_cast<gssize>(same)));
    const gint removed = static_cast<gint>(g_utf8_strlen(old.c_str() + same, -1));
    const gint added = static_cast<gint>(g_utf8_strlen(now.c_str() + same, -1));
    EmitTextChange(*node, old, now, same, at, removed, added);
    Emit(node->Object, "text-caret-moved", at + added);
  }

  // A warning (the idle timeout's count) raised as an announcement of the dialog's window.
  void Announce(std::string_view textUtf8, std::string_view, Vcl::TAnnouncementKind kind) override {
    if (!FWorking || kind != Vcl::TAnnouncementKind::Warning || gRoot->Children.empty()) return;
    const std::string text(textUtf8);
    Emit(gRoot->Children.back()->Object, "announcement", text.c_str());
  }

  // What was deleted and inserted, with its text: the deleted text is gone from the line by the
  // time a screen reader could ask for it (text-remove and text-insert carry it).
  static void EmitTextChange(TNode& node, const std::string& old, const std::string& now,
                             std::size_t same, gint at, gint removed, gint added) {
    if (removed > 0) Emit(node.Object, "text-remove", at, removed, old.c_str() + same);
    if (added > 0) Emit(node.Object, "text-insert", at, added, now.c_str() + same);
  }

  void Pressed(Vcl::TControl& control, bool down) override {
    TNode* node = NodeOfControl(control);
    if (node == nullptr || node->Pressed == down) return;
    node->Pressed = down;
    NotifyState(node->Object, ATK_STATE_PRESSED, down);
  }

 private:
  // The bridge's connections, its server and its timers moved to our context, or back to the
  // default one.
  void UseOurContext(bool ours) {
    if (ours == FOnOurContext) return;
    FOnOurContext = ours;
    atk_bridge_set_event_context(ours ? FPump.Context : nullptr);
  }

  // ATK's bridge for our root, or the host's toolkit's, moved to our context. What its start
  // subscribes to on the session bus is delivered to our context too. Where no toolkit has a
  // root it serves ours from our context for good; a host's, only while our windows show (it
  // goes back to the host's loop afterwards).
  bool StartOurBridge() {
    g_main_context_push_thread_default(FPump.Context);
    const int started = StartBridge();
    g_main_context_pop_thread_default(FPump.Context);
    if (started != 0) {
      Win::Diagnostic(
          "AT-SPI: the accessibility bus could not be reached: screen readers see nothing");
      return false;
    }
    FBridgeUp = gHost.Root == nullptr;
    if (FBridgeUp) {
      atk_object_set_name(gRoot->Object, gToolkitName.c_str());
      UseOurContext(true);
    }
    return true;
  }

  // The windows of the forms shown since the last wait.
  void ShowPending() {
    if (!FWorking || FPending.empty()) return;
    std::vector<Vcl::TWeakRef<Vcl::TForm>> pending;
    pending.swap(FPending);
    for (const Vcl::TWeakRef<Vcl::TForm>& f : pending)
      if (Vcl::TForm* form = f.Get(); form != nullptr && form->Showing()) AddWindow(*form);
  }

  void AddWindow(Vcl::TForm& form) {
    // Beside a toolkit, each dialog is served where it runs: from the host's loop thread by the
    // host's bridge, from a thread of its own by ours.
    if (gHost.Root != nullptr && gRoot->Children.empty() && gOwn == nullptr)
      gOwnMode = !OnTheHostsLoop();
    // Without a toolkit, ATK's bridge once started serves our root for good: a dialog after it
    // stays with it, whatever thread it runs on, so the root is never served twice. One before
    // it on the host's loop thread starts it.
    if (gHost.Root == nullptr && gRoot->Children.empty() && gOwn == nullptr && !FBridgeUp) {
      gOwnMode = !OnTheHostsLoop();
      if (!gOwnMode) StartOurBridge();
    }
    if (gHost.Root != nullptr && !gOwnMode) UseOurContext(true);
    if (gOwnMode && gOwn == nullptr)
      gOwn = TOwnBridge::Open(gRoot->Object, FPump.Context, gToolkitName).release();
    TNode* window = NewNode(edita_window_get_type(), ATK_ROLE_DIALOG, WindowsParent());
    window->Form = Vcl::TWeakRef<Vcl::TForm>(&form);
    for (int i = 0; i < form.ComponentCount(); ++i) {
      auto* c = dynamic_cast<Vcl::TControl*>(form.Components(i));
      if (c == nullptr) continue;
      TNode* child = nullptr;
      // A control of no role of its own that can be clicked is a push button.
      const Vcl::TAccessibleRole role =
          c->AccessibleRole() == Vcl::TAccessibleRole::None && c->OnClick
              ? Vcl::TAccessibleRole::PushButton
              : c->AccessibleRole();
      switch (role) {
        case Vcl::TAccessibleRole::Label:
          child = NewNode(edita_accessible_get_type(), ATK_ROLE_LABEL, window->Object);
          break;
        case Vcl::TAccessibleRole::EditLine:
          child = NewNode(edita_text_get_type(), ATK_ROLE_TEXT, window->Object);
          break;
        case Vcl::TAccessibleRole::PushButton:
          child = NewNode(edita_button_get_type(), ATK_ROLE_PUSH_BUTTON, window->Object);
          break;
        case Vcl::TAccessibleRole::ToggleButton:
          child = NewNode(edita_button_get_type(), ATK_ROLE_TOGGLE_BUTTON, window->Object);
          break;
        case Vcl::TAccessibleRole::None: break;
      }
      if (child == nullptr) continue;
      child->Control = Vcl::TWeakRef<Vcl::TControl>(c);
      window->Children.push_back(child);
    }
    gRoot->Children.push_back(window);
    Emit(WindowsParent(), "children-changed::add",
         static_cast<guint>(FirstWindowIndex() + static_cast<gint>(gRoot->Children.size()) - 1),
         window->Object);
    OpenedSoon(window);
  }

  // The bridge learns which events screen readers listen to from the registry after it starts,
  // and drops the events no one listens to: a window's opening is told once that has had time
  // to arrive (a round trip to the registry), so the first dialog of a process is spoken too.
  void OpenedSoon(TNode* window) {
    struct TLater {
      TAtSpiModule* Module;
      AtkObject* Window;
    };
    {
      const guint ms = kOpeningMs;
      GSource* source = g_timeout_source_new(ms);
      auto* later = new TLater{this, ATK_OBJECT(g_object_ref(window->Object))};
      g_source_set_callback(
          source,
          [](gpointer data) -> gboolean {
            auto* l = static_cast<TLater*>(data);
            if (TNode* node = NodeOf(l->Window)) l->Module->Opened(*node);
            return G_SOURCE_REMOVE;
          },
          later,
          [](gpointer data) {
            auto* l = static_cast<TLater*>(data);
            g_object_unref(l->Window);
            delete l;
          });
      g_source_attach(source, FPump.Context);
      g_source_unref(source);
    }
  }

  // A window just published is activated, and the focus is on its edit line, as a screen
  // reader expects of a dialog that opens: it then says the dialog, its title and the line.
  void Opened(TNode& window) {
    Emit(window.Object, "create");
    NotifyState(window.Object, ATK_STATE_ACTIVE, TRUE);
    Emit(window.Object, "activate");
    for (TNode* child : window.Children)
      if (child->Role == ATK_ROLE_TEXT) {
        NotifyState(child->Object, ATK_STATE_FOCUSED, TRUE);
        Emit(child->Object, "focus-event", TRUE);
      }
  }

  // Each key goes to the bridge's listeners, as a toolkit's keys do: the screen reader echoes
  // it, or takes it when it is a command of its own. A key that types a character is passed on
  // with its character, so its press waits for it (the window system sends the character right
  // after the press); a key that turns out to type nothing is passed on with the next key.
  bool KeyInput(Vcl::TForm&, const Vcl::TKeyInput& key) override {
    if (!FWorking || gKeyListeners.empty()) return false;
    using K = Vcl::TKeyInput::TKind;
    if (key.Kind == K::Char) {
      if (!FPressPending) return false;
      FPressPending = false;
      const char32_t c = Win::AnsiToCodePoint(key.Char);
      FPressed = {FPendingKey,
                  c < 0x100 ? static_cast<guint>(c) : 0x01000000u | static_cast<guint>(c),
                  Win::AnsiToUtf8(std::string(1, static_cast<char>(key.Char)))};
      return Notify(ATK_KEY_EVENT_PRESS, FPressed);
    }
    FlushPendingPress();
    if (key.Kind == K::Up) {
      TKey released{key.Key, NamedKeysym(key.Key).first, ""};
      if (FPressed.Key == key.Key) released = FPressed;
      if (released.Keysym == 0) released.Keysym = CharacterKeysym(key.Key);
      UpdateModifiers(key.Key, false);
      return released.Keysym != 0 && Notify(ATK_KEY_EVENT_RELEASE, released);
    }
    const auto [keysym, text] = NamedKeysym(key.Key);
    if (keysym == 0) {
      FPressPending = true;
      FPendingKey = key.Key;
      return false;
    }
    FPressed = {key.Key, keysym, text};
    const bool taken = Notify(ATK_KEY_EVENT_PRESS, FPressed);
    UpdateModifiers(key.Key, true);
    return taken;
  }

  void CheckedChanged(Vcl::TControl& control) override {
    if (TNode* node = NodeOfControl(control);
        node != nullptr && node->Role == ATK_ROLE_TOGGLE_BUTTON)
      NotifyState(node->Object, ATK_STATE_CHECKED, control.AccessibleChecked());
  }

  struct TKey {
    std::uint16_t Key = 0;
    guint Keysym = 0;
    std::string Text;
  };

  void FlushPendingPress() {
    if (!FPressPending) return;
    FPressPending = false;
    FPressed = {FPendingKey, CharacterKeysym(FPendingKey), ""};
    if (FPressed.Keysym != 0) Notify(ATK_KEY_EVENT_PRESS, FPressed);
  }

  void UpdateModifiers(std::uint16_t key, bool down) {
    guint bit = 0;
    if (key == Win::VK_SHIFT || key == Win::VK_LSHIFT || key == Win::VK_RSHIFT) bit = kShiftMask;
    if (key == Win::VK_CONTROL) bit = kControlMask;
    if (key == Win::VK_MENU) bit = kAltMask;
    if (key == Win::VK_CAPITAL && down) FModifiers ^= kLockMask;
    FModifiers = down ? FModifiers | bit : FModifiers & ~bit;
  }

  // True when a listener took the key.
  bool Notify(AtkKeyEventType type, const TKey& key) {
    AtkKeyEventStruct event{};
    event.type = type;
    event.state = FModifiers;
    event.keyval = key.Keysym;
    event.length = static_cast<gint>(key.Text.size());
    event.string = const_cast<gchar*>(key.Text.c_str());
    event.keycode = 0;
    event.timestamp = static_cast<guint32>(g_get_monotonic_time() / 1000);
    // A listener may remove itself as it runs.
    const std::vector<TKeyListener> listeners = gKeyListeners;
    bool taken = false;
    for (const TKeyListener& l : listeners) taken = l.Listener(&event, l.Data) != 0 || taken;
    return taken;
  }

  bool FPressPending = false;
  std::uint16_t FPendingKey = 0;
  TKey FPressed;
  guint FModifiers = 0;
  TContextPump FPump;
  std::vector<Vcl::TWeakRef<Vcl::TForm>> FPending;
  bool FWorking = false;
  bool FOnOurContext = false;
  bool FBridgeUp = false;  // ATK's bridge started for our root (no toolkit has one)
};

}  // namespace

}  // namespace Edita::AtSpi

// Made once the runtime has found the screen readers asked for (EDITA_A11Y, or the bus).
extern "C" __attribute__((visibility("default"))) Vcl::TAccessibilityModule*
EditaCreateAtSpiModule() {
  return new Edita::AtSpi::TAtSpiModule;
}
