#include "IdleWork.h"

#include <deque>
#include <utility>

namespace Vcl {

namespace {

std::deque<std::function<bool()>>& Pieces() {
  // Never destroyed: a piece may name objects that live until the process ends.
  static auto& pieces = *new std::deque<std::function<bool()>>;
  return pieces;
}

}  // namespace

void DeferUntilIdle(std::function<bool()> piece) { Pieces().push_back(std::move(piece)); }

bool HasIdleWork() { return !Pieces().empty(); }

void RunIdleWork() {
  auto& pieces = Pieces();
  if (pieces.empty()) return;
  std::function<bool()> piece = std::move(pieces.front());
  pieces.pop_front();
  if (piece()) pieces.push_front(std::move(piece));
}

}  // namespace Vcl
