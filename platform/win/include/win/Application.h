// What the window system knows of the program that uses it: its name, which its windows are
// known by and its diagnostics begin with, and where those diagnostics go.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace Win {

// The program's name: windows are known by it (X's WM_CLASS) and diagnostics begin with it.
// By default the name the program was started by; a host sets its own, so that a renamed or
// linked program file changes neither.
std::string_view ApplicationName();
void SetApplicationName(std::string name);

// The class window managers match the program's windows by (X's WM_CLASS class, Wayland's app_id):
// "edita" unless a host sets its own, so that rules written for the dialog find it whatever
// program opened it, and tell it apart from the host's own windows.
inline constexpr std::string_view kDefaultWindowClass = "edita";
std::string_view WindowClass();
void SetWindowClass(std::string windowClass);

// The host's window the program's windows are modal to while a call of the host's is open, as
// the host named it (an X window id, a Wayland handle exported through xdg-foreign); empty: none.
std::string_view ParentWindow();
void SetParentWindow(std::string parent);
// The X window a parent names ("0x2a00004" or decimal, a nonzero id of X's 29 bits); nothing
// when it names none.
std::optional<unsigned long> XWindowIdOf(const std::string& parent);

// Where the platform's diagnostics go: a problem it works around and the user may want to know
// of (an invalid setting ignored, a missing font replaced). Each is one line, without its
// newline. The default sink writes "NAME: MESSAGE" to standard error, NAME being
// ApplicationName(); an empty sink puts the default back.
using TDiagnosticSink = std::function<void(std::string_view message)>;
void SetDiagnosticSink(TDiagnosticSink sink);
void Diagnostic(std::string_view message);

}  // namespace Win
