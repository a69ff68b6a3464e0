// A window of the test's own that does what many kiosk applications do: whenever any part of it
// is covered it raises itself and takes the keyboard. It counts how often it was covered, so a
// test sees from outside how often another window was raised over it.
#pragma once

#include "support/x11/TOtherWindow.h"

class TSelfRaisingWindow : public TOtherWindow {
 public:
  TSelfRaisingWindow(int x, int y, int width, int height, unsigned long rgb);

  // Answers what has arrived, without waiting: each time it finds itself covered, it raises
  // itself and takes the keyboard.
  void Serve();
  int TimesCovered() const { return FTimesCovered; }

 private:
  int FTimesCovered = 0;
};
