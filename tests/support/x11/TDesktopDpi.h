// Sets the desktop's font resolution (the Xft.dpi resource on the root window, as a desktop's
// settings daemon does) for the object's life.
#pragma once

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
