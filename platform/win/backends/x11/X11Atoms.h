// The X atoms the x11 backend speaks to window managers with, interned once per connection
// into TX11Backend::FAtoms in this order.
#pragma once

namespace Win {

// Positions shared by two tables: an enumerator picks its name in kAtomNames and its server-given
// atom in FAtoms, so kNetWmPing, which is 2, stands for "_NET_WM_PING" in both. A new atom needs
// its name at the same position.
enum TAtom {
  // The message type TranslateClientMessage accepts; the first data word then tells a close
  // request from a ping.
  kWmProtocols,
  kWmDeleteWindow,
  kNetWmPing,
  kNetWmName,
  kNetWmPid,
  kUtf8String,
  kMotifWmHints,
  kNetWmWindowType,
  kNetWmWindowTypeNormal,
  kNetWmWindowTypeDialog,
  kNetWmState,
  kNetWmStateAbove,
  kNetActiveWindow,
  kNetSupportingWmCheck,
  kNetWmStateModal,
  kEditaDialog,
  // Not an atom but their number, 16 here, so it has to stay last.
  kAtomCount
};

// A name too many fails to compile, but one too few leaves a null pointer at the end, and two
// swapped go unnoticed.
inline constexpr const char* kAtomNames[kAtomCount] = {"WM_PROTOCOLS",
                                                       "WM_DELETE_WINDOW",
                                                       "_NET_WM_PING",
                                                       "_NET_WM_NAME",
                                                       "_NET_WM_PID",
                                                       "UTF8_STRING",
                                                       "_MOTIF_WM_HINTS",
                                                       "_NET_WM_WINDOW_TYPE",
                                                       "_NET_WM_WINDOW_TYPE_NORMAL",
                                                       "_NET_WM_WINDOW_TYPE_DIALOG",
                                                       "_NET_WM_STATE",
                                                       "_NET_WM_STATE_ABOVE",
                                                       "_NET_ACTIVE_WINDOW",
                                                       "_NET_SUPPORTING_WM_CHECK",
                                                       "_NET_WM_STATE_MODAL",
                                                       "_EDITA_DIALOG_S0"};

}  // namespace Win
