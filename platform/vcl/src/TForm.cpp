#include "vcl/TForm.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "CairoColor.h"
#include "DisplayCalls.h"
#include "IdleWork.h"
#include "vcl/Accessibility.h"
#include "vcl/Reader.h"
#include "vcl/TScreen.h"
#include "win/Application.h"
#include "win/Screen.h"

namespace Vcl {

namespace {
constexpr TIdent kBorderStyleIdents[] = {
    {"bsNone", TFormBorderStyle::bsNone},
    {"bsSingle", TFormBorderStyle::bsSingle},
    {"bsSizeable", TFormBorderStyle::bsSizeable},
    {"bsDialog", TFormBorderStyle::bsDialog},
    {"bsToolWindow", TFormBorderStyle::bsToolWindow},
    {"bsSizeToolWin", TFormBorderStyle::bsSizeToolWin}};
constexpr TIdent kBorderIconIdents[] = {
    {"biSystemMenu", biSystemMenu}, {"biMinimize", biMinimize}, {"biMaximize", biMaximize}, {"biHelp", biHelp}};
constexpr TIdent kPositionIdents[] = {
    {"poDesigned", TPosition::poDesigned},
    {"poDefault", TPosition::poDefault},
    {"poDefaultPosOnly", TPosition::poDefaultPosOnly},
    {"poDefaultSizeOnly", TPosition::poDefaultSizeOnly},
    {"poScreenCenter", TPosition::poScreenCenter},
    {"poDesktopCenter", TPosition::poDesktopCenter},
    {"poMainFormCenter", TPosition::poMainFormCenter},
    {"poOwnerFormCenter", TPosition::poOwnerFormCenter}};
}  // namespace

const TClassInfo& TForm::StaticClass() {
  static const TClassInfo info{
      "TForm", &TWinControl::StaticClass(), &CreateInstance<TForm>,
      {
          VCL_PROP_INT(TForm, ClientWidth, SetClientWidth),
          VCL_PROP_INT(TForm, ClientHeight, SetClientHeight),
          VCL_PROP_ENUM(TForm, BorderStyle, SetBorderStyle, TFormBorderStyle, kBorderStyleIdents),
          VCL_PROP_SET(TForm, BorderIcons, SetBorderIcons, TBorderIcons, kBorderIconIdents),
          VCL_PROP_ENUM(TForm, Position, SetPosition, TPosition, kPositionIdents),
          VCL_PROP_INT(TForm, PixelsPerInch, SetPixelsPerInch),
          VCL_PROP_INT(TForm, TextHeight, SetTextHeight),
          VCL_PROP_EVENT(TForm, OnCreate),
          VCL_PROP_EVENT(TForm, OnActivate),
          VCL_PROP_EVENT(TForm, OnShow),
          VCL_PROP_EVENT(TForm, OnHide),
          VCL_PROP_EVENT(TForm, OnClose),
          VCL_PROP_EVENT(TForm, OnKeyDown),
          VCL_PROP_EVENT(TForm, OnKeyUp),
          VCL_PROP_EVENT(TForm, OnKeyPress),
      }};
  return info;
}

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  SetBounds(0, 0, 320, 240);
}

// The order counts: the captured control is cancelled while the form is still whole, Screen drops
// its pointer to the form, and the surface goes before the window whose frame memory it may be
// using.
TForm::~TForm() {
  ReleaseCapture();
  Screen->PopModal(this);
  DropSurface();
  if (FHandle != Win::NullWindow) Win::DestroyWindowHandle(FHandle);
}

void TForm::DropSurface() {
  // The surface goes before the pixels: one made over shared memory does not own it. With both
  // already null this does nothing, so it can be called at any time.
  if (FSurface) cairo_surface_destroy(FSurface);
  FSurface = nullptr;
  FSharedPixels.reset();
}

void TForm::InitInheritedComponent() {
  // The resource is found by the class name in capitals, so TMainForm reads TMAINFORM. OnCreate is
  // itself a published property, so DoCreate has to wait until reading has assigned it.
  ReadComponentResource(*this, UpperCase(String(ClassName())).View());
  DoCreate();
}

void TForm::DoCreate() {
  if (OnCreate) OnCreate(this);
}

void TForm::Activate() {
  if (OnActivate) OnActivate(this);
}

// The handler may change the caller's action; without a handler the caller's default stands.
void TForm::DoClose(TCloseAction& action) {
  if (OnClose) OnClose(this, action);
}

// A native title is a line on a title bar or a task list: a few hundred bytes of a caption
// are all it can show, and converting megabytes of it would cost the dialog's opening.
static std::string NativeTitle(const String& caption) { return ToUtf8(caption.Left(1024)); }

void TForm::CaptionChanged() {
  if (FHandle != Win::NullWindow) Win::SetNativeTitle(FHandle, NativeTitle(Caption()));
}

void TForm::SetBounds(int left, int top, int width, int height) {
  // Compared before the base class stores the new size. A mere move leaves the picture valid; a
  // new size takes effect on the surface at the next Update.
  const bool resized = width != Width() || height != Height();
  TWinControl::SetBounds(left, top, width, height);
  if (resized) {
    AlignControls();
    InvalidateAll();
  }
}

Win::HWND TForm::Handle() {
  // Created on first need. The window procedure holds a bare pointer to this form, so the
  // destructor must destroy the handle.
  if (FHandle == Win::NullWindow)
    FHandle = Win::CreateWindowHandle(
        [this](Win::HWND, Win::UINT m, Win::WPARAM w, Win::LPARAM l) { return WndProc(m, w, l); });
  return FHandle;
}

// -- Messages ------------------------------------------------------------------------------

Win::LRESULT TForm::WndProc(Win::UINT message, Win::WPARAM wParam, Win::LPARAM lParam) {
  // The screen readers see every key of the keyboard first: one may be a command of theirs. A
  // key a program posted (a screen reader's own editing) is none of the keyboard's.
  if ((message == Win::WM_KEYDOWN || message == Win::WM_KEYUP || message == Win::WM_CHAR) &&
      Win::DeliveringInput()) {
    using K = TKeyInput::TKind;
    const TKeyInput key{message == Win::WM_KEYDOWN ? K::Down
                        : message == Win::WM_KEYUP ? K::Up
                                                   : K::Char,
                        static_cast<std::uint16_t>(message == Win::WM_CHAR ? 0 : wParam),
                        static_cast<std::uint8_t>(message == Win::WM_CHAR ? wParam : 0),
                        message == Win::WM_KEYDOWN && (lParam & (1 << 30)) != 0};
    if (Accessibility().KeyInput(*this, key)) return 0;
  }
  switch (message) {
    case Win::WM_KEYDOWN: {
      std::uint16_t key = static_cast<std::uint16_t>(wParam);
      if (OnKeyDown) OnKeyDown(this, key, 0);
      return 0;
    }
    case Win::WM_KEYUP: {
      std::uint16_t key = static_cast<std::uint16_t>(wParam);
      if (OnKeyUp) OnKeyUp(this, key, 0);
      return 0;
    }
    case Win::WM_CHAR: {
      char key = static_cast<char>(static_cast<std::uint8_t>(wParam));
      if (OnKeyPress) OnKeyPress(this, key);
      return 0;
    }
    case Win::WM_LBUTTONDOWN:
    case Win::WM_LBUTTONUP:
    case Win::WM_MOUSEMOVE:
      DispatchPointer(message, Win::PointFromParam(lParam));
      return 0;
    case Win::WM_PAINT:
      InvalidateAll();
      return 0;
    case Win::WM_CANCELMODE:
      ReleaseCapture();
      return 0;
    case Win::WM_SYSCOMMAND:
      if ((wParam & 0xFFF0) == Win::SC_CLOSE) return Win::SendMessageA(Handle(), Win::WM_CLOSE, 0, 0);
      return 0;
    case Win::WM_CLOSE:
      Close();
      return 0;
    default:
      return 0;
  }
}

void TForm::ReleaseCapture() {
  TControl* c = FCaptured.Get();
  FCaptured = {};
  if (c) {
    Accessibility().Pressed(*c, false);
    c->MouseCancel();
  }
}

void TForm::DispatchPointer(Win::UINT message, TPoint p) {
  if (message == Win::WM_LBUTTONDOWN) {
    ReleaseCapture();
    TControl* c = ControlAtPos(p);
    if (c == nullptr) return;
    FCaptured = TWeakRef<TControl>(c);
    Accessibility().Pressed(*c, true);
    c->MouseDown({p.X - c->Left(), p.Y - c->Top()});
    return;
  }
  TControl* c = FCaptured.Get();
  if (c == nullptr) return;
  const TPoint local{p.X - c->Left(), p.Y - c->Top()};
  const bool inside = c->ClientRect().Contains(local);
  if (message == Win::WM_MOUSEMOVE) {
    c->MouseMove(local, inside);
    return;
  }
  FCaptured = {};
  Accessibility().Pressed(*c, false);
  // The click may close or destroy the form: nothing of it is touched afterwards.
  c->MouseUp(local, inside);
}

// -- Showing and closing -------------------------------------------------------------------

void TForm::ShowNativeWindow() {
  // The window's own scale (the screen's, or less where the window would not fit the monitor)
  // and its place centred on the monitor, both decided by the window system for every backend.
  const Win::TWindowPlace place = Win::PlaceWindow(Win::CurrentScreen(), Width(), Height());
  const double scale = place.Scale;
  if (scale != FScale) {
    FScale = scale;
    DropSurface();
  }
  int left = Left(), top = Top();
  if (Centred()) {
    left = place.Left;
    top = place.Top;
  }
  Win::TWindowRequest request{left, top, Width(), Height(), NativeTitle(Caption())};
  // Window managers and their rules know a program's windows by the program's name and the
  // dialog's class ("edita", or the host's), whatever the form's class.
  request.InstanceName = Win::ApplicationName();
  request.ClassName = Win::WindowClass();
  request.Parent = Win::ParentWindow();
  request.Borderless = FBorderStyle == TFormBorderStyle::bsNone;
  request.Scale = scale;
  Win::ShowNativeWindow(Handle(), request);
  FShowing = true;
  InvalidateAll();
  Accessibility().FormShown(*this);
}

void TForm::HideNativeWindow() {
  ReleaseCapture();
  if (FShowing && OnHide) OnHide(this);
  if (FShowing) Accessibility().FormHidden(*this);
  FShowing = false;
  // The backend's frame memory goes with the native window; what was painted is kept only in
  // memory of the form's own.
  if (FSharedPixels) DropSurface();
  if (FHandle != Win::NullWindow) Win::HideNativeWindow(FHandle);
}

int TForm::ShowModal() {
  // Refused before any state changes, so the modal run already going on is left as it was.
  if (FModal) throw EInvalidOperation("cannot show " + Name().ToStdString() + " modally: it is already showing modally");
  const std::shared_ptr<TComponent*> alive = Liveness();
  FModal = true;
  // A result left from an earlier showing would end the loop at once.
  FModalResult = mrNone;
  Screen->PushModal(this);
  // Runs on every way out, also when a handler raises; the form may be gone by then.
  struct TModalScope {
    TForm* Form;
    std::shared_ptr<TComponent*> Alive;
    ~TModalScope() {
      // Only compares the pointer, so it may be called for a form already destroyed.
      Screen->PopModal(Form);
      if (*Alive) {
        Form->FModal = false;
        Form->HideNativeWindow();
      }
    }
  } scope{this, alive};

  // A display that goes away ends the loop: the window went with it, and the caller learns why.
  WithDisplay([&] {
    ShowNativeWindow();
    if (OnShow) OnShow(this);
    // OnShow may have destroyed the form.
    if (*alive) Activate();
    while (*alive) {
      if (FModalResult != mrNone) {
        // OnClose can refuse: caNone puts the result back to mrNone and the loop goes on. Liveness
        // is tested first, as the handler may also destroy the form.
        CloseModal();
        if (!*alive || FModalResult != mrNone) break;
      }
      // Paints what the last message or idle piece changed before the loop turns to input again.
      Update();
      // Input first; with none waiting, a piece of the work put off until the window was shown.
      if (!HasIdleWork())
        Win::PumpOne(-1);
      else if (!Win::PumpOne(0))
        RunIdleWork();
    }
  });
  return *alive ? FModalResult : mrCancel;
}

void TForm::CloseModal() {
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  if (action == TCloseAction::caNone) FModalResult = mrNone;
}

void TForm::SetModalResult(int v) {
  if (!Closing()) FModalResult = v;
}

void TForm::Close() {
  if (FModal) {
    if (!Closing()) FModalResult = mrCancel;
    return;
  }
  TCloseAction action = TCloseAction::caHide;
  DoClose(action);
  if (action != TCloseAction::caNone) HideNativeWindow();
}

// -- Painting ------------------------------------------------------------------------------

void TForm::InvalidateRect(const TRect& r) {
  const TRect c = Win::Intersect(r, ClientRect());
  if (c.IsEmpty()) return;
  for (TRect& existing : FInvalid) {
    if (Win::Intersect(existing, c) == c) return;
    if (!Win::Intersect(existing, c).IsEmpty()) {
      // Overlapping areas grow into one box: (0, 0, 10, 10) and (5, 5, 20, 20) become (0, 0, 20,
      // 20).
      existing = Win::Union(existing, c);
      return;
    }
  }
  FInvalid.push_back(c);
  // The seventeenth separate area folds the list into one bounding box, trading some extra
  // painting for a short list.
  if (FInvalid.size() > 16) {
    TRect all;
    for (const TRect& x : FInvalid) all = Win::Union(all, x);
    FInvalid.assign(1, all);
  }
}

void TForm::EnsureSurface() {
  // Rounded up so a partly covered last pixel has room: 321 units at 1.25 are 401.25, hence 402
  // pixels.
  const int w = static_cast<int>(std::ceil(Width() * FScale));
  const int h = static_cast<int>(std::ceil(Height() * FScale));
  // A shown window paints straight into the memory its frames are shown from, where the
  // backend has such memory.
  const bool shown = FHandle != Win::NullWindow && FShowing;
  if (FSurface && cairo_image_surface_get_width(FSurface) == w && cairo_image_surface_get_height(FSurface) == h &&
      (FSharedPixels != nullptr || !shown))
    return;
  int stride = 0;
  std::shared_ptr<std::uint8_t> shared = shown ? Win::NativeFrameBuffer(FHandle, w, h, stride) : nullptr;
  // Memory with another row length than cairo's own for this width is declined, and the form falls
  // back to its own surface.
  if (shared && stride != cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, w)) shared.reset();
  // Asked every time, so this stays cheap: a window without such memory keeps its own surface.
  if (!shared && FSurface && !FSharedPixels && cairo_image_surface_get_width(FSurface) == w &&
      cairo_image_surface_get_height(FSurface) == h)
    return;
  DropSurface();
  if (shared) {
    FSurface = cairo_image_surface_create_for_data(shared.get(), CAIRO_FORMAT_ARGB32, w, h, stride);
    // Cairo neither copies nor owns these pixels; this reference keeps them alive as long as the
    // surface.
    FSharedPixels = std::move(shared);
  } else {
    FSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(w, 1), std::max(h, 1));
  }
  // Cairo reports failure through an error surface, not a null pointer, so the status has to be
  // asked.
  if (cairo_surface_status(FSurface) != CAIRO_STATUS_SUCCESS) {
    DropSurface();
    throw EOutOfResources("cannot make a " + std::to_string(w) + " x " + std::to_string(h) + " image for " + Name().ToStdString());
  }
  // The new surface holds nothing of the old picture.
  InvalidateAll();
}

void TForm::PaintRect(const TRect& area) {
  EnsureSurface();
  cairo_t* cr = cairo_create(FSurface);
  cairo_scale(cr, FScale, FScale);
  cairo_rectangle(cr, area.Left, area.Top, area.Width(), area.Height());
  cairo_clip(cr);
  SetSourceColor(cr, Color());
  cairo_paint(cr);
  TCanvas canvas(cr);
  for (TControl* c : ControlList()) {
    if (!c->Visible()) continue;
    const TRect b = Win::Intersect(c->BoundsRect(), area);
    if (b.IsEmpty()) continue;
    // Each control's clip and origin are undone afterwards; otherwise clips would intersect and
    // offsets add up from one control to the next. Later controls paint over earlier ones.
    cairo_save(cr);
    cairo_rectangle(cr, b.Left, b.Top, b.Width(), b.Height());
    cairo_clip(cr);
    cairo_translate(cr, c->Left(), c->Top());
    c->Paint(canvas);
    cairo_restore(cr);
  }
  cairo_destroy(cr);
  // The pixels are read directly through Image, so cairo must finish its pending drawing first.
  cairo_surface_flush(FSurface);
}

void TForm::Update() {
  // Comes before the empty test, because a new surface invalidates the whole form.
  EnsureSurface();
  if (FInvalid.empty()) return;
  std::vector<TRect> areas;
  // Taken out before painting, so whatever a Paint invalidates waits for the next Update instead
  // of changing the list being walked.
  areas.swap(FInvalid);
  std::vector<TRect> device;
  device.reserve(areas.size());
  for (const TRect& r : areas) {
    PaintRect(r);
    // Rounded outwards to whole pixels: 3 to 5 units at 1.5 is 4.5 to 7.5, presented as 4 to 8.
    device.push_back({static_cast<int>(std::floor(r.Left * FScale)), static_cast<int>(std::floor(r.Top * FScale)),
                      static_cast<int>(std::ceil(r.Right * FScale)), static_cast<int>(std::ceil(r.Bottom * FScale))});
  }
  if (FHandle != Win::NullWindow && FShowing) Win::PresentWindow(FHandle, Image(), device);
}

Win::TImageView TForm::Image() const {
  // Empty before the first painting. Otherwise the view only borrows the pixels and is good until
  // the surface is dropped.
  if (FSurface == nullptr) return {};
  return {cairo_image_surface_get_data(FSurface), cairo_image_surface_get_width(FSurface),
          cairo_image_surface_get_height(FSurface), cairo_image_surface_get_stride(FSurface)};
}

}  // namespace Vcl
