#include "win/Windows.h"

#include <algorithm>
#include <deque>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Win {
namespace {

struct TWindowEntry {
  std::shared_ptr<TWindowProc> Proc;
  bool Native = false;
};

struct TPosted {
  HWND Window;
  UINT Message;
  WPARAM WParam;
  LPARAM LParam;
};

struct TTimer {
  HWND Window;
  std::uintptr_t Id;
  unsigned IntervalMs;
  std::int64_t DueMs;
};

struct TWindowTable {
  std::unordered_map<std::uint32_t, TWindowEntry> Windows;
  std::deque<TPosted> Posted;
  std::vector<TTimer> Timers;  // few: a linear search is the fastest
  std::uint32_t Next = 1;
};

// Never destroyed: a window may be destroyed by whatever runs while the process ends (a form
// a host keeps in a static, a package finalised late), and it finds the table alive.
TWindowTable& Table() {
  static TWindowTable& table = *new TWindowTable;
  return table;
}

TWindowEntry* Find(HWND window) {
  auto& windows = Table().Windows;
  const auto it = windows.find(static_cast<std::uint32_t>(window));
  return it == windows.end() ? nullptr : &it->second;
}

// The backend holding the window's native window, or null. Never started here: with no backend
// the one the window was shown on is gone (closed as the process ends, or taken away with
// SetBackend), and its windows with it.
TBackend* NativeOwner(const TWindowEntry* entry) {
  return entry != nullptr && entry->Native && HasBackend() ? &CurrentBackend() : nullptr;
}

}  // namespace

HWND CreateWindowHandle(TWindowProc proc) {
  auto& table = Table();
  // Handles are never reused within a process, so a stale one can never reach a newer window.
  const std::uint32_t id = table.Next++;
  table.Windows.emplace(id, TWindowEntry{std::make_shared<TWindowProc>(std::move(proc)), false});
  return static_cast<HWND>(id);
}

void DestroyWindowHandle(HWND window) {
  auto& table = Table();
  const auto it = table.Windows.find(static_cast<std::uint32_t>(window));
  if (it == table.Windows.end()) return;
  TBackend* const owner = NativeOwner(&it->second);
  table.Windows.erase(it);
  std::erase_if(table.Posted, [window](const TPosted& p) { return p.Window == window; });
  std::erase_if(table.Timers, [window](const TTimer& t) { return t.Window == window; });
  if (owner != nullptr) owner->CloseWindow(window);
}

bool IsWindow(HWND window) { return Find(window) != nullptr; }

LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return 0;
  // Hold the procedure: the window may be destroyed while its own procedure runs.
  const std::shared_ptr<TWindowProc> proc = entry->Proc;
  return (*proc)(window, message, wParam, lParam);
}

bool PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(window)) return false;
  Table().Posted.push_back({window, message, wParam, lParam});
  return true;
}

bool SetTimer(HWND window, std::uintptr_t id, unsigned intervalMs) {
  if (!IsWindow(window)) return false;
  intervalMs = std::max(intervalMs, 1u);
  const std::int64_t due = CurrentBackend().NowMs() + intervalMs;
  auto& table = Table();
  const TTimer timer{window, id, intervalMs, due};
  const auto it = std::find_if(table.Timers.begin(), table.Timers.end(),
                               [&](const TTimer& t) { return t.Window == window && t.Id == id; });
  if (it != table.Timers.end())
    *it = timer;
  else
    table.Timers.push_back(timer);
  return true;
}

bool KillTimer(HWND window, std::uintptr_t id) {
  return std::erase_if(Table().Timers, [&](const TTimer& t) { return t.Window == window && t.Id == id; }) > 0;
}

namespace {

// How long the pump may wait for input: the caller's limit, shortened to the next timer.
int WaitLimit(int timeoutMs) {
  const auto& timers = Table().Timers;
  if (timers.empty()) return timeoutMs;
  std::int64_t due = std::numeric_limits<std::int64_t>::max();
  for (const TTimer& t : timers) due = std::min(due, t.DueMs);
  const std::int64_t untilDue = std::max<std::int64_t>(0, due - CurrentBackend().NowMs());
  if (timeoutMs >= 0 && timeoutMs < untilDue) return timeoutMs;
  return static_cast<int>(std::min<std::int64_t>(untilDue, std::numeric_limits<int>::max()));
}

bool TimerDue() {
  const auto& timers = Table().Timers;
  if (timers.empty()) return false;
  const std::int64_t now = CurrentBackend().NowMs();
  return std::any_of(timers.begin(), timers.end(),
                     [now](const TTimer& t) { return t.DueMs <= now; });
}

// Sends WM_TIMER for the one timer due longest (of those due together, the one first set),
// rescheduled first, so its handler may kill or set timers (its own included) and even destroy
// the window. The others due stay due for the next turns.
bool FireOneDueTimer() {
  auto& timers = Table().Timers;
  const std::int64_t now = CurrentBackend().NowMs();
  auto chosen = timers.end();
  for (auto it = timers.begin(); it != timers.end(); ++it)
    if (it->DueMs <= now && (chosen == timers.end() || it->DueMs < chosen->DueMs)) chosen = it;
  if (chosen == timers.end()) return false;
  chosen->DueMs = std::max(chosen->DueMs + chosen->IntervalMs, now + 1);
  const HWND window = chosen->Window;
  const std::uintptr_t id = chosen->Id;
  SendMessageA(window, WM_TIMER, id, 0);
  return true;
}

bool DeliverOnePosted() {
  auto& posted = Table().Posted;
  if (posted.empty()) return false;
  const TPosted p = posted.front();
  posted.pop_front();
  SendMessageA(p.Window, p.Message, p.WParam, p.LParam);
  return true;
}

bool gDeliveringInput = false;

void DeliverInput(const TInputEvent& ev) {
  // Restored after, for a loop run inside a key's handling (a nested dialog).
  struct TDelivering {
    bool Outer = std::exchange(gDeliveringInput, true);
    ~TDelivering() { gDeliveringInput = Outer; }
  } delivering;
  using K = TInputEvent::TKind;
  switch (ev.Kind) {
    case K::PointerDown:
      SendMessageA(ev.Window, WM_LBUTTONDOWN, 1, MakePointParam(ev.X, ev.Y));
      break;
    case K::PointerUp:
      SendMessageA(ev.Window, WM_LBUTTONUP, 0, MakePointParam(ev.X, ev.Y));
      break;
    case K::PointerMove:
      SendMessageA(ev.Window, WM_MOUSEMOVE, 1, MakePointParam(ev.X, ev.Y));
      break;
    case K::KeyDown:
      SendMessageA(ev.Window, WM_KEYDOWN, ev.Key, ev.Repeat ? (1 << 30) | 1 : 1);
      break;
    case K::KeyUp:
      SendMessageA(ev.Window, WM_KEYUP, ev.Key, static_cast<LPARAM>(0xC0000001u));
      break;
    case K::Char:
      SendMessageA(ev.Window, WM_CHAR, ev.Char, 1);
      break;
    case K::Close:
      SendMessageA(ev.Window, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
    case K::Expose:
      SendMessageA(ev.Window, WM_PAINT, 0, 0);
      break;
    case K::Cancel:
      SendMessageA(ev.Window, WM_CANCELMODE, 0, 0);
      break;
    case K::None:
      break;
  }
}

}  // namespace

void ShowNativeWindow(HWND window, const TWindowRequest& request) {
  TWindowEntry* entry = Find(window);
  if (entry == nullptr) return;
  if (TBackend* owner = NativeOwner(entry)) owner->CloseWindow(window);
  CurrentBackend().OpenWindow(window, request);
  entry->Native = true;
}

void HideNativeWindow(HWND window) {
  TWindowEntry* entry = Find(window);
  TBackend* const owner = NativeOwner(entry);
  if (entry != nullptr) entry->Native = false;
  if (owner != nullptr) owner->CloseWindow(window);
}

void SetNativeTitle(HWND window, std::string_view titleUtf8) {
  if (TBackend* owner = NativeOwner(Find(window))) owner->SetTitle(window, titleUtf8);
}

void PresentWindow(HWND window, const TImageView& image, std::span<const TRect> dirty) {
  if (TBackend* owner = NativeOwner(Find(window))) owner->Present(window, image, dirty);
}

std::shared_ptr<std::uint8_t> NativeFrameBuffer(HWND window, int width, int height, int& stride) {
  TBackend* const owner = NativeOwner(Find(window));
  return owner != nullptr ? owner->FrameBuffer(window, width, height, stride) : nullptr;
}

std::optional<TPoint> NativeWindowOrigin(HWND window) {
  TBackend* const owner = NativeOwner(Find(window));
  return owner != nullptr ? owner->WindowOrigin(window) : std::nullopt;
}

bool DeliverPosted() {
  bool any = false;
  while (DeliverOnePosted()) any = true;
  return any;
}

namespace {
TWaitSource& Source() {
  static TWaitSource& source = *new TWaitSource;
  return source;
}
}  // namespace

void SetWaitSource(TWaitSource source) { Source() = std::move(source); }

namespace {

// The close descriptor and whether its close was posted: once, however long it stays readable.
struct TCloseDescriptor {
  int Fd = -1;
  bool Posted = false;
};
TCloseDescriptor closeDescriptor;

bool AnyNativeWindow() {
  const auto& windows = Table().Windows;
  return std::any_of(windows.begin(), windows.end(), [](const auto& w) { return w.second.Native; });
}

// Posts the close to every shown window, in the order of their handles.
void PostSystemClose() {
  std::vector<std::uint32_t> shown;
  for (const auto& [id, entry] : Table().Windows)
    if (entry.Native) shown.push_back(id);
  std::sort(shown.begin(), shown.end());
  for (const std::uint32_t id : shown)
    PostMessageA(static_cast<HWND>(id), WM_SYSCOMMAND, SC_CLOSE, 0);
  closeDescriptor.Posted = true;
}

}  // namespace

void SetCloseDescriptor(int fd) { closeDescriptor = TCloseDescriptor{fd, false}; }

namespace {

// Waits for input with the wait source's descriptors watched beside the display.
bool WaitServingSource(TInputEvent& ev, int limit) {
  const TWaitSource source = Source();  // a copy: Dispatch may replace it
  std::vector<pollfd> watched;
  if (source.Prepare) {
    int wanted = -1;
    source.Prepare(watched, wanted);
    if (wanted >= 0 && (limit < 0 || wanted < limit)) limit = wanted;
  }
  // Watched only while there is a window to close, so a request made before the dialog shows
  // waits for it.
  const bool watchClose = closeDescriptor.Fd >= 0 && !closeDescriptor.Posted && AnyNativeWindow();
  if (watchClose) watched.push_back(pollfd{closeDescriptor.Fd, POLLIN, 0});
  for (pollfd& fd : watched) fd.revents = 0;
  // Every Prepare is followed by its Dispatch, also when the wait throws (a display lost):
  // a source may hold something between the two (a main context acquired).
  struct TDispatchScope {
    const TWaitSource& Source;
    std::span<const pollfd> Watched;
    ~TDispatchScope() {
      if (Source.Dispatch) Source.Dispatch(Watched);
    }
  } dispatch{source,
             std::span<const pollfd>(watched.data(), watched.size() - (watchClose ? 1 : 0))};
  const bool input = CurrentBackend().WaitInput(ev, limit, watched);
  if (watchClose && (watched.back().revents & (POLLIN | POLLERR | POLLHUP)) != 0) PostSystemClose();
  return input;
}

}  // namespace

bool DeliveringInput() { return gDeliveringInput; }

// One message a call, so that the caller sees what each did (a window closed) before the next
// is delivered: the loop this stands in for ends after the message that closed its window.
bool PumpOne(int timeoutMs) {
  if (DeliverOnePosted()) return true;
  TInputEvent ev;
  if (!TimerDue()) {
    if (WaitServingSource(ev, WaitLimit(timeoutMs))) {
      DeliverInput(ev);
      return true;
    }
    // Posted while it waited (a screen reader's click, from the wait source's Dispatch).
    if (DeliverOnePosted()) return true;
    if (!TimerDue()) return false;
  }
  // WM_TIMER is made only when nothing else is waiting: input there at the very moment a
  // timer falls due comes first.
  if (CurrentBackend().WaitInput(ev, 0)) {
    DeliverInput(ev);
    return true;
  }
  return FireOneDueTimer();
}

}  // namespace Win
