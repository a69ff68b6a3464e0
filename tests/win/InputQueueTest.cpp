// The backends' queue of translated input: handed out oldest first, text as one event a byte
// (bytes above 0x7F included), and what a closed window had queued dropped with it alone.
#include "backends/common/TInputQueue.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Win;
using K = TInputEvent::TKind;

constexpr HWND kOne{1};
constexpr HWND kTwo{2};

// A popped event reduced to the fields compared here. The expected lists below fill it by
// position, so reordering the members changes what they mean.
struct TSeen {
  K Kind;
  HWND Window;
  int X;
  int Y;
  std::uint16_t Key;
  std::uint8_t Char;
  bool Repeat;
  friend bool operator==(const TSeen&, const TSeen&) = default;
};

// Pops until Pop returns false, so the queue is left empty. One event object serves every pop: a
// field left over from an earlier event would show up in a later entry.
std::vector<TSeen> Drain(TInputQueue& queue) {
  std::vector<TSeen> seen;
  for (TInputEvent e; queue.Pop(e);) seen.push_back({e.Kind, e.Window, e.X, e.Y, e.Key, e.Char, e.Repeat});
  return seen;
}

TEST(InputQueueTest, EventsComeOutInTheOrderTheyWentIn) {
  TInputQueue queue;
  TInputEvent event;
  EXPECT_FALSE(queue.Pop(event));
  queue.Push(K::PointerDown, kOne, 3, 4);
  queue.PushKey(K::KeyDown, kOne, 65, true);
  // Three bytes make three Char events. Char is unsigned, so 0xE7 compares as 231 and not as a
  // negative char.
  queue.PushText(kOne, "a\xE7\x80");
  queue.PushKey(K::KeyUp, kOne, 65);
  queue.Push(K::Close, kTwo);
  // 1 pointer event + 1 key down + 3 characters + 1 key up + 1 close = 7.
  EXPECT_EQ(queue.Size(), 7u);
  EXPECT_EQ(Drain(queue), (std::vector<TSeen>{{K::PointerDown, kOne, 3, 4, 0, 0, false},
                                              {K::KeyDown, kOne, 0, 0, 65, 0, true},
                                              {K::Char, kOne, 0, 0, 0, 'a', false},
                                              {K::Char, kOne, 0, 0, 0, 0xE7, false},
                                              {K::Char, kOne, 0, 0, 0, 0x80, false},
                                              {K::KeyUp, kOne, 0, 0, 65, 0, false},
                                              {K::Close, kTwo, 0, 0, 0, 0, false}}));
  EXPECT_TRUE(queue.Empty());
}

TEST(InputQueueTest, ForgettingAWindowDropsItsEventsAlone) {
  TInputQueue queue;
  queue.Push(K::PointerDown, kOne, 1, 1);
  queue.Push(K::PointerDown, kTwo, 2, 2);
  queue.PushText(kOne, "xy");
  queue.Push(K::PointerUp, kTwo, 2, 2);
  // The two windows' events are interleaved, so this must remove entries from the front and the
  // middle, three of five, and keep the rest in order.
  queue.Forget(kOne);
  EXPECT_EQ(Drain(queue), (std::vector<TSeen>{{K::PointerDown, kTwo, 2, 2, 0, 0, false},
                                              {K::PointerUp, kTwo, 2, 2, 0, 0, false}}));
}

}  // namespace
