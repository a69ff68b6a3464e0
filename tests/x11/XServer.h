// What the Xlib backend's test asks the X server itself, beyond tests/sdl/XWindow.h: a
// window's state and properties, windows of the test's own, the keyboard's auto-repeat. Apart
// from the test for the same reason as XWindow.h: Xlib's macros collide with C++ names (here
// with TInputEvent's Expose).
#pragma once

#include <optional>
#include <string>
#include <vector>

struct TOnScreen {
  int X = 0;  // of the client area, on the root window
  int Y = 0;
  int Width = 0;
  int Height = 0;
  int Border = 0;
  bool Viewable = false;
};

// Empty when the server knows no such window (yet).
std::optional<TOnScreen> OnScreen(unsigned long window);

struct TProperty {
  std::string Type;          // the type atom's name
  std::string Bytes;         // an 8-bit property
  std::vector<long> Values;  // a 32-bit one
};

// Empty when the window has no such property.
std::optional<TProperty> PropertyOf(unsigned long window, const char* name);

// A plain window of the test's own on its own connection, mapped at once (there is no window
// manager) in one colour; destroyed with the object.
class TOtherWindow {
 public:
  TOtherWindow(int x, int y, int width, int height, unsigned long rgb);
  ~TOtherWindow();
  TOtherWindow(const TOtherWindow&) = delete;
  TOtherWindow& operator=(const TOtherWindow&) = delete;

  bool Valid() const { return FWindow != 0; }
  unsigned long Id() const { return FWindow; }
  // Gives it the keyboard, as a click on another program would.
  void TakeFocus();
  // The window holding the keyboard now (0: none, 1: the pointer's).
  unsigned long FocusNow() const;

 private:
  void* FDisplay = nullptr;  // Display*
  unsigned long FWindow = 0;
};

// Turns the server's keyboard auto-repeat on, as `xset r on` does; true when it is on.
bool EnableAutoRepeat();

// Sets the desktop's font resolution (the Xft.dpi resource on the root window, as a desktop's
// settings daemon does) for the object's life.
class TDesktopDpi {
 public:
  explicit TDesktopDpi(const char* dpi);
  ~TDesktopDpi();
  TDesktopDpi(const TDesktopDpi&) = delete;
  TDesktopDpi& operator=(const TDesktopDpi&) = delete;
  bool Valid() const { return FValid; }

 private:
  bool FValid = false;
};

struct TMonitorArea {
  int X, Y, Width, Height;
  bool Primary;
};

// Splits the screen into monitors of the test's choosing (RandR 1.5 monitors, as a two-screen
// till reports them) for the object's life.
class TMonitors {
 public:
  explicit TMonitors(const std::vector<TMonitorArea>& areas);
  ~TMonitors();
  TMonitors(const TMonitors&) = delete;
  TMonitors& operator=(const TMonitors&) = delete;
  bool Valid() const { return FValid; }

 private:
  std::vector<std::string> FNames;
  bool FValid = false;
};

// Moves the pointer to (x, y) on the screen and names the cursor shown there: its serial, which
// is the same for the same cursor. 0 when it cannot be read.
unsigned long CursorSerialAt(int x, int y);
