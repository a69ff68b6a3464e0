// The relay: one thread polling the listening socket and both ends of every connection, each
// message read whole before it is passed on or held back.
#include "support/wayland/TWaylandFilter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace TestWayland {
namespace {

// The few requests and events the filter reads.
constexpr std::uint32_t kDisplay = 1, kGetRegistry = 1, kBind = 0, kGetKeyboard = 1;
constexpr std::uint32_t kKeyboardLeave = 2, kKeyboardKey = 3;

int Connect(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint32_t word;
  std::memcpy(&word, bytes.data() + at, 4);
  return word;
}

// One direction of a connection: bytes and descriptors read, not yet passed on.
struct TStream {
  int From = -1;
  int To = -1;
  std::vector<std::uint8_t> Bytes;
  std::vector<int> Fds;

  // False once the connection has ended.
  bool Read() {
    std::uint8_t chunk[4096];
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 28)];
    iovec io{chunk, sizeof chunk};
    msghdr message{};
    message.msg_iov = &io;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t got = recvmsg(From, &message, MSG_CMSG_CLOEXEC);
    if (got <= 0) return false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c))
      if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_RIGHTS) {
        const std::size_t count = (c->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        const int* fds = reinterpret_cast<const int*>(CMSG_DATA(c));
        Fds.insert(Fds.end(), fds, fds + count);
      }
    Bytes.insert(Bytes.end(), chunk, chunk + got);
    return true;
  }

  // Passes on `out`, with every descriptor read so far (each message that carries one comes
  // no earlier than it).
  bool Write(const std::vector<std::uint8_t>& out) {
    std::size_t sent = 0;
    while (sent < out.size() || !Fds.empty()) {
      iovec io{const_cast<std::uint8_t*>(out.data()) + sent, out.size() - sent};
      msghdr message{};
      message.msg_iov = &io;
      message.msg_iovlen = 1;
      alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int) * 28)];
      if (!Fds.empty()) {
        message.msg_control = control;
        message.msg_controllen = CMSG_SPACE(sizeof(int) * Fds.size());
        cmsghdr* c = CMSG_FIRSTHDR(&message);
        c->cmsg_level = SOL_SOCKET;
        c->cmsg_type = SCM_RIGHTS;
        c->cmsg_len = CMSG_LEN(sizeof(int) * Fds.size());
        std::memcpy(CMSG_DATA(c), Fds.data(), sizeof(int) * Fds.size());
      }
      if (io.iov_len == 0) return true;  // descriptors go with bytes only; kept for the next
      const ssize_t done = sendmsg(To, &message, MSG_NOSIGNAL);
      if (done <= 0) return false;
      for (int fd : Fds) close(fd);
      Fds.clear();
      sent += static_cast<std::size_t>(done);
    }
    return true;
  }
};

struct TConnection {
  TStream Requests;  // client to compositor
  TStream Events;    // compositor to client
  std::set<std::uint32_t> Registries, Seats, Keyboards;
  bool Open = true;

  // The objects the client makes that the filter follows (a message of `size` bytes at `at`).
  void Note(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size, std::uint32_t id,
            std::uint32_t opcode) {
    if (id == kDisplay && opcode == kGetRegistry && size >= 12) Registries.insert(Word(bytes, at + 8));
    if (Registries.count(id) != 0 && opcode == kBind && size >= 16) {
      // name, the interface as a string (its length with the NUL, padded to 4), version, id.
      const std::uint32_t length = Word(bytes, at + 12);
      const std::size_t next = at + 16 + ((length + 3) & ~3u);
      if (length == 0 || next + 8 > at + size) return;
      const std::string interface(reinterpret_cast<const char*>(bytes.data() + at + 16), length - 1);
      if (interface == "wl_seat") Seats.insert(Word(bytes, next + 4));
    }
    if (Seats.count(id) != 0 && opcode == kGetKeyboard && size >= 12) Keyboards.insert(Word(bytes, at + 8));
  }

  // wl_keyboard.leave, and wl_keyboard.key (serial, time, key, state) with the state released.
  bool Dropped(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t size, std::uint32_t id,
               std::uint32_t opcode) {
    if (Keyboards.count(id) == 0) return false;
    return opcode == kKeyboardLeave || (opcode == kKeyboardKey && size >= 24 && Word(bytes, at + 20) == 0);
  }

  // Whole messages of a stream passed on, those dropped left out; false once it has ended.
  bool Relay(TStream& stream, bool requests, bool drop) {
    if (!stream.Read()) return false;
    std::vector<std::uint8_t> out;
    std::size_t at = 0;
    while (stream.Bytes.size() - at >= 8) {
      const std::uint32_t id = Word(stream.Bytes, at), header = Word(stream.Bytes, at + 4);
      const std::size_t size = header >> 16;
      if (size < 8 || stream.Bytes.size() - at < size) break;
      if (requests) Note(stream.Bytes, at, size, id, header & 0xFFFF);
      if (requests || !drop || !Dropped(stream.Bytes, at, size, id, header & 0xFFFF))
        out.insert(out.end(), stream.Bytes.begin() + at, stream.Bytes.begin() + at + size);
      at += size;
    }
    stream.Bytes.erase(stream.Bytes.begin(), stream.Bytes.begin() + at);
    return stream.Write(out);
  }
};

}  // namespace

TWaylandFilter::TWaylandFilter(const std::string& runtimeDir, const std::string& target, const std::string& socket)
    : FTarget(runtimeDir + "/" + target) {
  const std::string path = runtimeDir + "/" + socket;
  FListen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
  if (bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(FListen, 4) != 0 ||
      pipe2(FWake, O_CLOEXEC) != 0) {
    FFailure = "cannot listen on " + path + ": " + std::strerror(errno);
    return;
  }
  FThread = std::thread([this] { Run(); });
}

TWaylandFilter::~TWaylandFilter() {
  if (FThread.joinable()) {
    [[maybe_unused]] const ssize_t written = write(FWake[1], "x", 1);
    FThread.join();
  }
  for (int fd : {FListen, FWake[0], FWake[1]})
    if (fd >= 0) close(fd);
}

void TWaylandFilter::Run() {
  std::vector<TConnection> connections;
  for (;;) {
    std::vector<pollfd> fds{{FWake[0], POLLIN, 0}, {FListen, POLLIN, 0}};
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < connections.size(); ++i) {
      if (!connections[i].Open) continue;
      open.push_back(i);
      fds.insert(fds.end(), {{connections[i].Requests.From, POLLIN, 0}, {connections[i].Events.From, POLLIN, 0}});
    }
    if (poll(fds.data(), fds.size(), -1) < 0) continue;
    if (fds[0].revents != 0) break;
    for (std::size_t k = 0; k < open.size(); ++k) {
      TConnection& c = connections[open[k]];
      if (fds[2 + 2 * k].revents != 0) c.Open = c.Relay(c.Requests, true, false);
      if (c.Open && fds[3 + 2 * k].revents != 0) c.Open = c.Relay(c.Events, false, FDrop);
      // One side gone: the other sees its end.
      if (!c.Open) {
        shutdown(c.Requests.From, SHUT_RDWR);
        shutdown(c.Events.From, SHUT_RDWR);
      }
    }
    if (fds[1].revents != 0) {
      const int client = accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC);
      const int compositor = Connect(FTarget);
      if (client >= 0 && compositor >= 0) {
        TConnection& c = connections.emplace_back();
        c.Requests.From = c.Events.To = client;
        c.Events.From = c.Requests.To = compositor;
      }
    }
  }
  for (TConnection& c : connections) {
    close(c.Requests.From);
    close(c.Events.From);
  }
}

}  // namespace TestWayland
