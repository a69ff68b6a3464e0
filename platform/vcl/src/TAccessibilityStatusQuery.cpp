// The D-Bus wire protocol, as little of it as two property reads need: the EXTERNAL
// handshake, method calls marshalled little-endian, and replies of either byte order read as
// far as their reply serial and a boolean in a variant.
#include "TAccessibilityStatusQuery.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace Vcl {

namespace {

constexpr std::uint8_t kMethodCall = 1, kMethodReturn = 2, kError = 3;
constexpr std::uint8_t kNoAutoStart = 0x2;
constexpr std::uint8_t kFieldPath = 1, kFieldInterface = 2, kFieldMember = 3, kFieldReplySerial = 5,
                       kFieldDestination = 6, kFieldSignature = 8;
constexpr std::uint32_t kHelloSerial = 1, kIsEnabledSerial = 2, kScreenReaderSerial = 3;
// Which property reads are answered, a bit each.
constexpr std::uint32_t kIsEnabledBit = 1, kScreenReaderBit = 2;
// More than any answer to these calls: a bus that sends more is not answering them.
constexpr std::size_t kMostBuffered = 1 << 20;

std::size_t Align(std::size_t at, std::size_t to) { return (at + to - 1) / to * to; }

struct TWriter {
  std::string Bytes;
  void Pad(std::size_t to) { Bytes.resize(Align(Bytes.size(), to), '\0'); }
  void Byte(std::uint8_t v) { Bytes += static_cast<char>(v); }
  void U32(std::uint32_t v) {
    Pad(4);
    for (int i = 0; i < 4; ++i) Byte(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void PutU32At(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
      Bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(v >> (8 * i));
  }
  void Str(std::string_view s) {
    U32(static_cast<std::uint32_t>(s.size()));
    Bytes.append(s);
    Byte(0);
  }
  void Sig(std::string_view s) {
    Byte(static_cast<std::uint8_t>(s.size()));
    Bytes.append(s);
    Byte(0);
  }
  void Field(std::uint8_t code, char type, std::string_view value) {
    Pad(8);
    Byte(code);
    Sig(std::string_view(&type, 1));
    type == 'g' ? Sig(value) : Str(value);
  }
};

// Reads one message's header and body; every read is checked against the message's end.
struct TReader {
  std::string_view Bytes;
  bool Little = true;
  bool Good = true;
  std::uint32_t U32(std::size_t at) {
    if (at + 4 > Bytes.size()) {
      Good = false;
      return 0;
    }
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const auto byte =
          static_cast<std::uint8_t>(Bytes[at + static_cast<std::size_t>(Little ? i : 3 - i)]);
      v |= static_cast<std::uint32_t>(byte) << (8 * i);
    }
    return v;
  }
  std::uint8_t Byte(std::size_t at) {
    if (at >= Bytes.size()) {
      Good = false;
      return 0;
    }
    return static_cast<std::uint8_t>(Bytes[at]);
  }
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// One entry of a bus address: its transport and its keys' values, %-escapes undone.
bool UnixSocketOf(std::string_view entry, sockaddr_un& address, socklen_t& length) {
  constexpr std::string_view kUnix = "unix:";
  if (entry.substr(0, kUnix.size()) != kUnix) return false;
  entry.remove_prefix(kUnix.size());
  while (!entry.empty()) {
    const std::size_t comma = entry.find(',');
    const std::string_view pair = entry.substr(0, comma);
    entry = comma == std::string_view::npos ? std::string_view() : entry.substr(comma + 1);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = pair.substr(0, equals);
    if (key != "path" && key != "abstract") continue;
    std::string value;
    const std::string_view escaped = pair.substr(equals + 1);
    for (std::size_t i = 0; i < escaped.size(); ++i) {
      const int high = i + 2 < escaped.size() ? HexDigit(escaped[i + 1]) : -1;
      const int low = i + 2 < escaped.size() ? HexDigit(escaped[i + 2]) : -1;
      if (escaped[i] == '%' && high >= 0 && low >= 0) {
        value += static_cast<char>(high * 16 + low);
        i += 2;
      } else {
        value += escaped[i];
      }
    }
    const std::size_t offset = key == "abstract" ? 1 : 0;
    if (value.empty() || value.size() + offset >= sizeof(address.sun_path)) return false;
    std::memset(&address, 0, sizeof(address));
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + offset, value.data(), value.size());
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + value.size() +
                                    (offset == 0 ? 1 : 0));
    return true;
  }
  return false;
}

}  // namespace

std::string TAccessibilityStatusQuery::MethodCall(std::uint32_t serial, std::uint8_t flags,
                                                  std::string_view destination,
                                                  std::string_view path, std::string_view interface,
                                                  std::string_view member,
                                                  std::initializer_list<std::string_view> strings) {
  TWriter body;
  for (const std::string_view s : strings) body.Str(s);
  TWriter m;
  m.Byte('l');
  m.Byte(kMethodCall);
  m.Byte(flags);
  m.Byte(1);
  m.U32(static_cast<std::uint32_t>(body.Bytes.size()));
  m.U32(serial);
  m.U32(0);  // the fields' length, once known
  m.Field(kFieldPath, 'o', path);
  m.Field(kFieldInterface, 's', interface);
  m.Field(kFieldMember, 's', member);
  m.Field(kFieldDestination, 's', destination);
  if (strings.size() > 0) m.Field(kFieldSignature, 'g', std::string(strings.size(), 's'));
  m.PutU32At(12, static_cast<std::uint32_t>(m.Bytes.size() - 16));
  m.Pad(8);
  return m.Bytes + body.Bytes;
}

TAccessibilityStatusQuery::~TAccessibilityStatusQuery() {
  if (FSocket >= 0) close(FSocket);
}

TAccessibilityStatusQuery::TAnswer TAccessibilityStatusQuery::Start(std::string_view address) {
  sockaddr_un socketAddress{};
  socklen_t length = 0;
  bool found = false;
  while (!found && !address.empty()) {
    const std::size_t semicolon = address.find(';');
    found = UnixSocketOf(address.substr(0, semicolon), socketAddress, length);
    address =
        semicolon == std::string_view::npos ? std::string_view() : address.substr(semicolon + 1);
  }
  if (!found) return FAnswer = TAnswer::Disabled;
  FSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (FSocket < 0) return FAnswer = TAnswer::Disabled;
  if (connect(FSocket, reinterpret_cast<const sockaddr*>(&socketAddress), length) != 0 &&
      errno != EINPROGRESS && errno != EAGAIN)
    return Finish(TAnswer::Disabled);
  // The whole exchange is written at once, the handshake's end and the calls behind it, as the
  // bus reads what follows BEGIN as messages.
  std::string uid;
  constexpr char kHex[] = "0123456789abcdef";
  for (const char c : std::to_string(getuid())) {
    uid += kHex[static_cast<unsigned char>(c) >> 4];
    uid += kHex[static_cast<unsigned char>(c) & 0xF];
  }
  FOut.assign(1, '\0');
  FOut += "AUTH EXTERNAL " + uid + "\r\nBEGIN\r\n";
  FOut += MethodCall(kHelloSerial, 0, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                     "org.freedesktop.DBus", "Hello", {});
  // Asked of the accessibility bus's launcher only where it already runs.
  for (const auto& [serial, property] : {std::pair{kIsEnabledSerial, "IsEnabled"},
                                         std::pair{kScreenReaderSerial, "ScreenReaderEnabled"}})
    FOut += MethodCall(serial, kNoAutoStart, "org.a11y.Bus", "/org/a11y/bus",
                       "org.freedesktop.DBus.Properties", "Get", {"org.a11y.Status", property});
  return FAnswer = TAnswer::Asking;
}

short TAccessibilityStatusQuery::Events() const {
  return static_cast<short>(FOut.empty() ? POLLIN : POLLIN | POLLOUT);
}

TAccessibilityStatusQuery::TAnswer TAccessibilityStatusQuery::Finish(TAnswer answer) {
  if (FSocket >= 0) close(FSocket);
  FSocket = -1;
  FOut.clear();
  FIn.clear();
  return FAnswer = answer;
}

TAccessibilityStatusQuery::TAnswer TAccessibilityStatusQuery::Advance(short revents) {
  if (FAnswer != TAnswer::Asking || revents == 0) return FAnswer;
  if ((revents & POLLNVAL) != 0) return Finish(TAnswer::Disabled);
  if ((revents & POLLOUT) != 0 && !FOut.empty()) {
    const ssize_t sent = send(FSocket, FOut.data(), FOut.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && errno != EAGAIN && errno != EINTR) return Finish(TAnswer::Disabled);
    if (sent > 0) FOut.erase(0, static_cast<std::size_t>(sent));
  }
  bool ended = (revents & (POLLERR | POLLHUP)) != 0;
  if ((revents & POLLIN) != 0) {
    for (;;) {
      char buffer[4096];
      const ssize_t got = recv(FSocket, buffer, sizeof buffer, MSG_DONTWAIT);
      if (got > 0) {
        FIn.append(buffer, static_cast<std::size_t>(got));
        if (FIn.size() > kMostBuffered) return Finish(TAnswer::Disabled);
        continue;
      }
      if (got == 0 || (errno != EAGAIN && errno != EINTR)) ended = true;
      if (got < 0 && errno == EINTR) continue;
      break;
    }
  }
  if (!ReadMessages()) return Finish(TAnswer::Disabled);
  if (FAnswered == (kIsEnabledBit | kScreenReaderBit)) return Finish(FEnabled ? TAnswer::Enabled : TAnswer::Disabled);
  return ended ? Finish(TAnswer::Disabled) : FAnswer;
}

// Takes what has arrived: the handshake's answer, then whole messages; false when the bus
// refused us or sent what is not D-Bus.
bool TAccessibilityStatusQuery::ReadMessages() {
  if (!FAuthenticated) {
    const std::size_t end = FIn.find("\r\n");
    if (end == std::string::npos) return FIn.size() < 1024;
    if (FIn.compare(0, 3, "OK ") != 0) return false;
    FIn.erase(0, end + 2);
    FAuthenticated = true;
  }
  while (FIn.size() >= 16) {
    TReader r{FIn};
    if (FIn[0] != 'l' && FIn[0] != 'B') return false;
    r.Little = FIn[0] == 'l';
    const std::uint8_t type = r.Byte(1);
    const std::uint32_t bodyLength = r.U32(4);
    const std::uint32_t fieldsLength = r.U32(12);
    if (bodyLength > kMostBuffered || fieldsLength > kMostBuffered) return false;
    const std::size_t fieldsEnd = 16 + fieldsLength;
    const std::size_t bodyStart = Align(fieldsEnd, 8);
    const std::size_t total = bodyStart + bodyLength;
    if (FIn.size() < total) return true;  // the rest is still to come
    r.Bytes = std::string_view(FIn).substr(0, total);
    std::uint32_t replySerial = 0;
    std::string signature;
    for (std::size_t at = 16; r.Good && at < fieldsEnd;) {
      at = Align(at, 8);
      const std::uint8_t code = r.Byte(at);
      const std::uint8_t typeLength = r.Byte(at + 1);
      if (typeLength != 1) break;  // a header field's type is one basic type
      const char fieldType = static_cast<char>(r.Byte(at + 2));
      at += 4;
      if (fieldType == 'u' || fieldType == 'i' || fieldType == 'h') {
        at = Align(at, 4);
        if (code == kFieldReplySerial) replySerial = r.U32(at);
        at += 4;
      } else if (fieldType == 's' || fieldType == 'o') {
        at = Align(at, 4);
        at += 4 + r.U32(at) + 1;
      } else if (fieldType == 'g') {
        const std::uint8_t n = r.Byte(at);
        if (code == kFieldSignature && at + 1 + n <= total) signature.assign(FIn, at + 1, n);
        at += 1 + n + 1;
      } else if (fieldType == 'y') {
        at += 1;
      } else {
        break;
      }
    }
    const std::uint32_t answered = replySerial == kIsEnabledSerial      ? kIsEnabledBit
                                   : replySerial == kScreenReaderSerial ? kScreenReaderBit
                                                                        : 0;
    if (r.Good && answered != 0 && (FAnswered & answered) == 0 &&
        (type == kMethodReturn || type == kError)) {
      FAnswered |= answered;
      // A variant holding a boolean: its signature "b", then the value, aligned to 4.
      if (type == kMethodReturn && signature == "v" && r.Byte(bodyStart) == 1 &&
          r.Byte(bodyStart + 1) == 'b')
        FEnabled = FEnabled || r.U32(bodyStart + 4) == 1;
    }
    FIn.erase(0, total);
  }
  return true;
}

}  // namespace Vcl
