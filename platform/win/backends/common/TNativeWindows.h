// The open windows of a backend: each window's own state, found by its handle, and the window
// a native event names, found by the native window's name (an X window, an SDL window id).
#pragma once

#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "win/WinTypes.h"

namespace Win {

template <typename TNative, typename TState>
class TNativeWindows {
 public:
  // Throws std::runtime_error when the window is open already: a native window is made for
  // it only after this.
  void RequireClosed(HWND window) const {
    if (FStates.contains(window)) throw std::runtime_error("the window is already open");
  }
  TState& Add(HWND window, TNative native) {
    FByNative[native] = window;
    return FStates[window];
  }
  // The window's state with the window forgotten, or nothing when it was not open.
  std::optional<TState> Take(HWND window) {
    const auto found = FStates.find(window);
    if (found == FStates.end()) return std::nullopt;
    std::optional<TState> state(std::move(found->second));
    FStates.erase(found);
    std::erase_if(FByNative, [window](const auto& entry) { return entry.second == window; });
    return state;
  }

  TState* Find(HWND window) {
    const auto found = FStates.find(window);
    return found == FStates.end() ? nullptr : &found->second;
  }
  const TState* Find(HWND window) const {
    const auto found = FStates.find(window);
    return found == FStates.end() ? nullptr : &found->second;
  }
  // NullWindow for a native window that is not one of ours (any more).
  HWND WindowOf(TNative native) const {
    const auto found = FByNative.find(native);
    return found == FByNative.end() ? NullWindow : found->second;
  }
  bool Empty() const { return FStates.empty(); }

  // (HWND, TState) pairs, by handle.
  auto begin() { return FStates.begin(); }
  auto end() { return FStates.end(); }

 private:
  std::map<HWND, TState> FStates;
  std::map<TNative, HWND> FByNative;
};

}  // namespace Win
