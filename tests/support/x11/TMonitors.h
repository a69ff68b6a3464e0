// Splits the screen into monitors of the test's choosing (RandR 1.5 monitors, as a two-screen
// till reports them) for the object's life.
#pragma once

#include <string>
#include <vector>

struct TMonitorArea {
  int X, Y, Width, Height;
  bool Primary;
};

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
