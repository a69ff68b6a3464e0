#include "vcl/TScreen.h"

#include <algorithm>

#include "DisplayCalls.h"
#include "win/Backend.h"
#include "win/Screen.h"

namespace Vcl {

// Never destroyed: forms leave it (a modal loop ends, a cursor is given back) also from what
// runs while the process ends.
TScreen* const Screen = new TScreen;

void TScreen::SetCursor(TCursor cursor) {
  FCursor = cursor;
  WithDisplay([cursor] {
    Win::CurrentBackend().SetCursor(cursor == crHourGlass ? Win::TCursorShape::Wait
                                                          : Win::TCursorShape::Arrow);
  });
}

int TScreen::Width() const {
  return WithDisplay([] { return Win::CurrentScreen().Width; });
}
int TScreen::Height() const {
  return WithDisplay([] { return Win::CurrentScreen().Height; });
}

void TScreen::PopModal(TForm* form) {
  const auto it = std::find(FModal.rbegin(), FModal.rend(), form);
  if (it != FModal.rend()) FModal.erase(std::next(it).base());
}

}  // namespace Vcl
