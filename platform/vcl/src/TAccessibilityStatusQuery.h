// Whether the desktop has accessibility on, asked of the session bus without blocking: one
// socket of our own, the D-Bus handshake and two property reads of org.a11y.Status written by
// hand, driven by the modal loop's wait, so that asking maps no D-Bus library, starts no
// thread and starts no service (NO_AUTO_START): a desktop without the accessibility bus
// running answers "no" at once.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Vcl {

class TAccessibilityStatusQuery {
 public:
  enum class TAnswer { Asking, Enabled, Disabled };

  TAccessibilityStatusQuery() = default;
  TAccessibilityStatusQuery(const TAccessibilityStatusQuery&) = delete;
  TAccessibilityStatusQuery& operator=(const TAccessibilityStatusQuery&) = delete;
  ~TAccessibilityStatusQuery();

  // Starts asking the bus at address (DBUS_SESSION_BUS_ADDRESS: its first unix:path= or
  // unix:abstract= entry). Disabled at once where there is none or it cannot be connected to.
  TAnswer Start(std::string_view address);
  // The socket and the events it waits for while the answer is Asking.
  int Descriptor() const { return FSocket; }
  short Events() const;
  // Goes on with what the wait found on the socket (poll's revents); Asking until both
  // properties (IsEnabled, ScreenReaderEnabled) are answered, Enabled when either is true.
  TAnswer Advance(short revents);

 private:
  // The messages of the exchange: a method call with a body of strings.
  static std::string MethodCall(std::uint32_t serial, std::uint8_t flags,
                                std::string_view destination, std::string_view path,
                                std::string_view interface, std::string_view member,
                                std::initializer_list<std::string_view> strings);
  TAnswer Finish(TAnswer answer);
  bool ReadMessages();
  TAnswer FAnswer = TAnswer::Disabled;
  int FSocket = -1;
  std::string FOut;  // written when the socket takes it
  std::string FIn;   // read and not yet understood
  bool FAuthenticated = false;
  std::uint32_t FAnswered = 0;  // which of the two property reads are answered, a bit each
  bool FEnabled = false;
};

}  // namespace Vcl
