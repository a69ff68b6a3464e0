// The screen: its size, the cursor shown over the application, and the forms on it.
#pragma once

#include <vector>

namespace Vcl {

class TForm;

using TCursor = int;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crArrow = -2;
inline constexpr TCursor crHourGlass = -11;

class TScreen {
 public:
  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor cursor);
  int Width() const;
  int Height() const;

  // The modal form whose loop runs innermost, or null.
  TForm* ActiveForm() const { return FModal.empty() ? nullptr : FModal.back(); }
  void PushModal(TForm* form) { FModal.push_back(form); }
  void PopModal(TForm* form);

 private:
  TCursor FCursor = crDefault;
  std::vector<TForm*> FModal;
};

extern TScreen* const Screen;

}  // namespace Vcl
