// Work a window can do without once it is on the screen: put off until the modal loop has
// shown its frames and no input is waiting, then done one piece at a time, so a key pressed
// meanwhile waits for one piece at most.
#pragma once

#include <functional>

namespace Vcl {

// A piece of work for later; it returns true when it has more to do and wants to be run again.
void DeferUntilIdle(std::function<bool()> piece);
bool HasIdleWork();
// Runs the first piece put off (again later if it has more to do).
void RunIdleWork();

}  // namespace Vcl
