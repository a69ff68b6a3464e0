// Calls into the window system that need the display: the window system's report of a display
// that has gone reaches the runtime's callers as the runtime's own exception, EDisplayLost.
#pragma once

#include <utility>

#include "vcl/Exceptions.h"
#include "win/Backend.h"

namespace Vcl {

template <typename F>
decltype(auto) WithDisplay(F&& call) {
  try {
    return std::forward<F>(call)();
  } catch (const Win::EDisplayLost& lost) {
    throw EDisplayLost(lost.what());
  }
}

}  // namespace Vcl
