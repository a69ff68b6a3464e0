// A relay between one Wayland client and a real compositor, on a socket of its own, that can
// hold back what some compositors never send: with DropKeyboardGoodbyes on, a keyboard's key
// releases and leaves do not reach the client, as from a compositor that lets a keyboard go
// without them. Everything else, descriptors included, passes as it came. Runs on a thread of
// its own until destroyed.
#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace TestWayland {

class TWaylandFilter {
 public:
  // Listens on `socket` in `runtimeDir` and relays each client to the compositor's `target`.
  TWaylandFilter(const std::string& runtimeDir, const std::string& target, const std::string& socket);
  ~TWaylandFilter();
  TWaylandFilter(const TWaylandFilter&) = delete;
  TWaylandFilter& operator=(const TWaylandFilter&) = delete;

  // Empty when it listens, else why not.
  const std::string& Failure() const { return FFailure; }
  void DropKeyboardGoodbyes() { FDrop = true; }

 private:
  void Run();

  std::string FTarget;
  std::string FFailure;
  int FListen = -1;
  int FWake[2] = {-1, -1};
  std::atomic<bool> FDrop{false};
  std::thread FThread;
};

}  // namespace TestWayland
