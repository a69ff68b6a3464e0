#include "backends/wayland/TXkbKeyboard.h"

#include <xkbcommon/xkbcommon.h>

#include <cstring>

namespace Win {
namespace {
// evdev key codes are XKB's less 8, as X's keycodes are.
constexpr std::uint32_t kXkbOffset = 8;
}  // namespace

namespace {

// A keymap that does not compile is reported by the result, not on stderr.
xkb_context* Quiet(xkb_context* context) {
  if (context != nullptr) xkb_context_set_log_level(context, XKB_LOG_LEVEL_CRITICAL);
  return context;
}

}  // namespace

// The compositor's keymap is whole: it includes nothing, so the context needs neither the
// system's XKB data folder (which a bare container lacks, and without which a context with the
// default include path is not made) nor the XKB_DEFAULT_* names of the environment.
TXkbKeyboard::TXkbKeyboard()
    : FContext(Quiet(xkb_context_new(static_cast<xkb_context_flags>(XKB_CONTEXT_NO_DEFAULT_INCLUDES | XKB_CONTEXT_NO_ENVIRONMENT_NAMES)))) {}

TXkbKeyboard::~TXkbKeyboard() {
  ClearKeymap();
  if (FContext != nullptr) xkb_context_unref(FContext);
}

void TXkbKeyboard::ClearKeymap() {
  if (FState != nullptr) xkb_state_unref(FState);
  if (FKeymap != nullptr) xkb_keymap_unref(FKeymap);
  FState = nullptr;
  FKeymap = nullptr;
  FText.Reset();
}

// Takes over the caller's reference to the keymap: it ends up in FKeymap, or is dropped here when
// no state can be made.
void TXkbKeyboard::Adopt(xkb_keymap* keymap) {
  ClearKeymap();
  if (keymap == nullptr) return;
  xkb_state* state = xkb_state_new(keymap);
  if (state == nullptr) {
    xkb_keymap_unref(keymap);
    return;
  }
  FKeymap = keymap;
  FState = state;
}

bool TXkbKeyboard::SetKeymap(std::string_view text) {
  // The text ends at its first NUL, if it has one.
  const std::size_t length = ::strnlen(text.data(), text.size());
  if (FContext == nullptr) {
    ClearKeymap();
    return false;
  }
  Adopt(xkb_keymap_new_from_buffer(FContext, text.data(), length, XKB_KEYMAP_FORMAT_TEXT_V1,
                                   XKB_KEYMAP_COMPILE_NO_FLAGS));
  return HasKeymap();
}

bool TXkbKeyboard::SetKeymapNames(const char* layout, const char* variant) {
  // Names need the system's layout files: a context of its own, with the default include path.
  xkb_context* context = Quiet(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
  if (context == nullptr) {
    ClearKeymap();
    return false;
  }
  const xkb_rule_names names{nullptr, nullptr, layout, variant, nullptr};
  Adopt(xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
  xkb_context_unref(context);
  return HasKeymap();
}

void TXkbKeyboard::SetModifiers(std::uint32_t depressed, std::uint32_t latched, std::uint32_t locked,
                                std::uint32_t group) {
  // The group goes in as the locked layout; the two zeros are the depressed and latched layouts.
  if (FState != nullptr) xkb_state_update_mask(FState, depressed, latched, locked, 0, 0, group);
}

// Reads level 0 of the layout in effect, so Shift+A still gives the keysym of a. FState must not
// be null; both callers check it first.
unsigned long TXkbKeyboard::UnshiftedKeysym(std::uint32_t keycode) const {
  const xkb_layout_index_t layout = xkb_state_key_get_layout(FState, keycode);
  const xkb_keysym_t* syms = nullptr;
  if (layout == XKB_LAYOUT_INVALID ||
      xkb_keymap_key_get_syms_by_level(FKeymap, keycode, layout, 0, &syms) < 1 || syms == nullptr)
    return XKB_KEY_NoSymbol;
  return syms[0];
}

TXkbKeyboard::TKey TXkbKeyboard::Press(std::uint32_t evdevKey) {
  TKey key;
  if (FState == nullptr) return key;
  // The A key is evdev 30, so XKB keycode 38.
  const std::uint32_t keycode = evdevKey + kXkbOffset;
  const xkb_keysym_t typed = xkb_state_key_get_one_sym(FState, keycode);
  key.VirtualKey = VirtualKeyOf(UnshiftedKeysym(keycode), typed, keycode);
  key.Repeats = xkb_keymap_key_repeats(FKeymap, keycode) != 0;
  // Ctrl with a letter is a command, not text.
  if (xkb_state_mod_name_is_active(FState, XKB_MOD_NAME_CTRL, XKB_STATE_MODS_EFFECTIVE) <= 0)
    key.Text = FText.Press(typed);
  return key;
}

std::uint16_t TXkbKeyboard::Release(std::uint32_t evdevKey) const {
  if (FState == nullptr) return 0;
  const std::uint32_t keycode = evdevKey + kXkbOffset;
  return VirtualKeyOf(UnshiftedKeysym(keycode), xkb_state_key_get_one_sym(FState, keycode), keycode);
}

}  // namespace Win
