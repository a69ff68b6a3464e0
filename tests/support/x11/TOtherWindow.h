// A plain window of the test's own on its own connection, mapped at once (there is no window
// manager) in one colour, as another program's window would be; destroyed with the object.
#pragma once

#include "support/x11/XWindowId.h"

class TOtherWindow {
 public:
  // eventMask: what the window's own connection is told of (X's event masks); none by default.
  TOtherWindow(int x, int y, int width, int height, unsigned long rgb, long eventMask = 0);
  virtual ~TOtherWindow();
  TOtherWindow(const TOtherWindow&) = delete;
  TOtherWindow& operator=(const TOtherWindow&) = delete;

  bool Valid() const { return static_cast<bool>(FWindow); }
  TXWindowId Id() const { return FWindow; }
  // Gives it the keyboard, as a click on another program would.
  void TakeFocus();
  // The window holding the keyboard now (1: the pointer's).
  TXWindowId FocusNow() const;

 protected:
  void* FDisplay = nullptr;  // Display*
  TXWindowId FWindow;
};
