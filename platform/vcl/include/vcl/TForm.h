// A top-level window: reads its layout from the window resource named after its class, turns
// window messages into its events, paints its controls into one image and runs modally.
#pragma once

#include <memory>
#include <vector>

#include "vcl/TControl.h"
#include "win/Windows.h"

typedef struct _cairo_surface cairo_surface_t;

namespace Vcl {

enum class TFormBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TBorderIcon : std::uint8_t { biSystemMenu = 1, biMinimize = 2, biMaximize = 4, biHelp = 8 };
using TBorderIcons = std::uint8_t;
enum class TPosition {
  poDesigned, poDefault, poDefaultPosOnly, poDefaultSizeOnly, poScreenCenter, poDesktopCenter,
  poMainFormCenter, poOwnerFormCenter
};

inline constexpr int mrNone = 0;
inline constexpr int mrOk = 1;
inline constexpr int mrCancel = 2;

class TForm : public TWinControl {
  VCL_CLASS(TForm)

 public:
  // An empty form; a form class with a window resource calls InitInheritedComponent.
  explicit TForm(TComponent* owner);
  ~TForm() override;

  int ClientWidth() const { return Width(); }
  int ClientHeight() const { return Height(); }
  void SetClientWidth(int v) { SetWidth(v); }
  void SetClientHeight(int v) { SetHeight(v); }
  void SetBounds(int left, int top, int width, int height) override;
  TFormBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TFormBorderStyle v) { FBorderStyle = v; }
  TBorderIcons BorderIcons() const { return FBorderIcons; }
  void SetBorderIcons(TBorderIcons v) { FBorderIcons = v; }
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition v) { FPosition = v; }
  // The window is centred on the monitor (Win::PlaceWindow) rather than put at Left, Top.
  bool Centred() const {
    return FPosition == TPosition::poScreenCenter || FPosition == TPosition::poDesktopCenter ||
           FPosition == TPosition::poMainFormCenter || FPosition == TPosition::poOwnerFormCenter;
  }
  int PixelsPerInch() const { return FPixelsPerInch; }
  void SetPixelsPerInch(int v) { FPixelsPerInch = v; }
  int TextHeight() const { return FTextHeight; }
  void SetTextHeight(int v) { FTextHeight = v; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnActivate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TCloseEvent OnClose;
  TKeyEvent OnKeyDown;
  TKeyEvent OnKeyUp;
  TKeyPressEvent OnKeyPress;

  // The window handle, made on first use.
  Win::HWND Handle();

  // Shows the form and runs the message loop until it closes; returns the modal result.
  int ShowModal();
  bool Modal() const { return FModal; }
  int ModalResult() const { return FModalResult; }
  // The first result set ends the loop: a later one is ignored until the loop has closed the
  // form (or its close handler refused, caNone).
  void SetModalResult(int v);
  // Asks the form to close: a modal form ends its loop once the current message is handled.
  // The first close wins: once the modal form is closing, a later Close does nothing.
  void Close();
  // A modal form whose result is set: its loop closes it after the current message. What
  // would close it again (a second key, a timeout) must do nothing then.
  bool Closing() const { return FModal && FModalResult != mrNone; }
  bool Showing() const { return FShowing; }

  // Paints what is invalid and presents it now.
  void Update();
  void Refresh() { Update(); }
  void InvalidateRect(const TRect& r) override;
  void InvalidateAll() { InvalidateRect(ClientRect()); }

  // Device pixels per logical pixel of the form's image.
  double Scale() const { return FScale; }
  // Paints the given logical rectangle into the form's image (for tests and screenshots).
  void PaintRect(const TRect& r);
  Win::TImageView Image() const;

  // The window procedure: key and character messages become the key events, the pointer
  // goes to the topmost control under it, WM_CLOSE and SC_CLOSE close the form.
  virtual Win::LRESULT WndProc(Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam);

 protected:
  // Reads the window resource named after the class, upper-cased, then runs OnCreate.
  void InitInheritedComponent();
  virtual void DoCreate();
  virtual void Activate();
  virtual void DoClose(TCloseAction& action);
  void CaptionChanged() override;

 private:
  void CloseModal();
  void ShowNativeWindow();
  void HideNativeWindow();
  void EnsureSurface();
  void ReleaseCapture();
  void DispatchPointer(Win::UINT message, TPoint p);
  void DropSurface();

  Win::HWND FHandle = Win::NullWindow;
  TFormBorderStyle FBorderStyle = TFormBorderStyle::bsSizeable;
  TBorderIcons FBorderIcons = biSystemMenu | biMinimize | biMaximize;
  TPosition FPosition = TPosition::poDesigned;
  int FPixelsPerInch = 96;
  int FTextHeight = 13;
  bool FModal = false;
  bool FShowing = false;
  int FModalResult = mrNone;

  double FScale = 1.0;
  cairo_surface_t* FSurface = nullptr;
  // The backend's memory FSurface paints into, when the shown window has some; else FSurface
  // owns its pixels.
  std::shared_ptr<std::uint8_t> FSharedPixels;
  std::vector<TRect> FInvalid;
  TWeakRef<TControl> FCaptured;
};

}  // namespace Vcl
