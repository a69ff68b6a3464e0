// Screen readers: the dialog's window, labels, edit line and keys as ATK objects, served on
// the accessibility bus by ATK's AT-SPI bridge from the modal loop (Win::SetWaitSource: the
// bridge's connections are moved to a GLib main context of the module's own, iterated by the
// pump; the host's default context never is). In a host whose toolkit gave ATK its root (GTK),
// that root, its name and its bridge are kept and the dialog is one more window of it; a dialog
// on a thread of its own there (the non-blocking call) is served by a bridge of the module's own
// as an application of its own (TOwnBridge), the toolkit's bridge left alone. The
// module libedita_atspi.so, loaded only once the runtime found screen readers asked for
// (Vcl::Accessibility).
//
// Supports: a window per shown form, named by its caption; each control with an accessible
// role (TControl::AccessibleRole): labels, the edit line as a text object named by its label
// (its text by character, word and line, changes announced as text-remove and text-insert
// with the caret after them; editable text: an insertion at the caret, a deletion that
// reaches the end and new contents go in as typed keys, WM_CHAR and Backspace or Delete posted
// to the form's window, so the dialog's rules apply to them as to a key, and a deletion reaching
// before the typed part is clamped to it), push and toggle buttons named by AccessibleName or
// caption with one action, "click", that presses the key as a click does, described by
// AccessibleDescription; the pressed, focused, checked and enabled states (a greyed control is
// not enabled); the labelled-by and label-for relations; positions on the screen (the component
// interface's extents, from where the window system finds the window now, Win::
// NativeWindowOrigin, else from where the form asked to be placed); the idle timeout's warning
// as an announcement; the keyboard's keys passed to ATK's key listeners (the bridge gives them
// to the screen reader, which echoes them and may take its own commands).
// Does not: selection, or caret moves of its own; an insertion before the caret or a deletion
// that leaves text after it (refused, with a diagnostic: the dialog types and erases at the end
// only, and typing the rest again would change its case); copy, cut, paste and run attributes
// (the dialog has no clipboard: ATK's defaults, which do nothing); key events inside a
// toolkit's tree (its own listeners hear its own windows only); on wayland the extents come
// from the requested place (it tells no client where its windows are); with the sdl backend, which
// cannot wake for the bus, each request waits up to the 5 ms slice.
#pragma once

#include "vcl/Accessibility.h"
