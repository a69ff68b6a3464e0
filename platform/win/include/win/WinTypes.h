// Window-system vocabulary: handles, messages, virtual-key codes, geometry.
#pragma once

#include <cstdint>

namespace Win {

using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// A window handle is an opaque number, never a pointer: a stale handle finds no window, so a
// message sent or posted to a destroyed window is dropped instead of touching freed memory.
enum class HWND : std::uint32_t {};
// A value-initialised HWND equals this one, and TInputEvent::Window starts as it. HWND is a scoped
// enum, so a plain integer or a null pointer does not convert to it: code that needs "no window"
// has to name this constant.
inline constexpr HWND NullWindow{0};

// Messages.
inline constexpr UINT WM_NULL = 0x0000;
// The message numbers are those of Win32, so they must not be renumbered to close the gaps.
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_ACTIVATE = 0x0006;
inline constexpr UINT WM_PAINT = 0x000F;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_CHAR = 0x0102;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_TIMER = 0x0113;  // wParam: the timer's id
// The pointer messages pack their point into lParam as two 16-bit halves, y in the upper one: (-1,
// 2) travels as 0x0002FFFF, and PointFromParam sign-extends each half to get -1 and 2 back.
// Coordinates outside -32768..32767 wrap.
inline constexpr UINT WM_MOUSEMOVE = 0x0200;
inline constexpr UINT WM_LBUTTONDOWN = 0x0201;
inline constexpr UINT WM_LBUTTONUP = 0x0202;
inline constexpr UINT WM_CANCELMODE = 0x001F;

// WM_SYSCOMMAND's first parameter for the window menu's Close.
inline constexpr WPARAM SC_CLOSE = 0xF060;

// Virtual-key codes.
inline constexpr std::uint16_t VK_BACK = 8;
inline constexpr std::uint16_t VK_TAB = 9;
inline constexpr std::uint16_t VK_RETURN = 13;
inline constexpr std::uint16_t VK_SHIFT = 16;
inline constexpr std::uint16_t VK_CONTROL = 17;
inline constexpr std::uint16_t VK_MENU = 18;
inline constexpr std::uint16_t VK_CAPITAL = 20;
inline constexpr std::uint16_t VK_CLEAR = 12;  // the keypad's 5 with Num Lock off
inline constexpr std::uint16_t VK_ESCAPE = 27;
inline constexpr std::uint16_t VK_SPACE = 32;
// Page Up; VK_NEXT is Page Down.
inline constexpr std::uint16_t VK_PRIOR = 33;
inline constexpr std::uint16_t VK_NEXT = 34;
inline constexpr std::uint16_t VK_END = 35;
inline constexpr std::uint16_t VK_HOME = 36;
inline constexpr std::uint16_t VK_LEFT = 37;
inline constexpr std::uint16_t VK_UP = 38;
inline constexpr std::uint16_t VK_RIGHT = 39;
// Key codes and WM_CHAR bytes are separate number spaces: 40 is the down arrow in a WM_KEYDOWN but
// "(" in a WM_CHAR.
inline constexpr std::uint16_t VK_DOWN = 40;
inline constexpr std::uint16_t VK_INSERT = 45;
inline constexpr std::uint16_t VK_DELETE = 46;
// The keypad digits run on from here, so 5 is VK_NUMPAD0 + 5 = 0x65, and 9 is 0x69, just before
// VK_MULTIPLY.
inline constexpr std::uint16_t VK_NUMPAD0 = 0x60;
inline constexpr std::uint16_t VK_MULTIPLY = 0x6A;
inline constexpr std::uint16_t VK_ADD = 0x6B;
inline constexpr std::uint16_t VK_SUBTRACT = 0x6D;
inline constexpr std::uint16_t VK_DECIMAL = 0x6E;
inline constexpr std::uint16_t VK_DIVIDE = 0x6F;
// The other function keys follow in order: F12 is VK_F1 + 11 = 0x7B.
inline constexpr std::uint16_t VK_F1 = 0x70;
inline constexpr std::uint16_t VK_LSHIFT = 0xA0;
inline constexpr std::uint16_t VK_RSHIFT = 0xA1;
// The characters beside the OEM codes are those of a US keyboard; other layouts may type something
// else with the same code, so typed text is to be taken from WM_CHAR.
inline constexpr std::uint16_t VK_OEM_1 = 0xBA;       // ;:
inline constexpr std::uint16_t VK_OEM_PLUS = 0xBB;    // =+
inline constexpr std::uint16_t VK_OEM_COMMA = 0xBC;   // ,<
inline constexpr std::uint16_t VK_OEM_MINUS = 0xBD;   // -_
inline constexpr std::uint16_t VK_OEM_PERIOD = 0xBE;  // .>
inline constexpr std::uint16_t VK_OEM_2 = 0xBF;       // /?
inline constexpr std::uint16_t VK_OEM_3 = 0xC0;       // `~
inline constexpr std::uint16_t VK_OEM_4 = 0xDB;       // [{
inline constexpr std::uint16_t VK_OEM_5 = 0xDC;       // \|
inline constexpr std::uint16_t VK_OEM_6 = 0xDD;       // ]}
inline constexpr std::uint16_t VK_OEM_7 = 0xDE;       // '"

struct TPoint {
  int X = 0;
  int Y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

// A rectangle in pixels; Right and Bottom are exclusive.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;

  // Negative when Right is less than Left; nothing is clamped, so test IsEmpty before using the
  // size as a count.
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
  // Inverted rectangles count as empty too, not just those of zero width or height.
  bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
  // With the far edges excluded, {0, 0, 10, 10} holds (9, 9) but not (10, 9), so rectangles that
  // share an edge never both claim a pixel.
  bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
  // Compares the four edges, so two empty rectangles at different places are unequal.
  friend bool operator==(const TRect&, const TRect&) = default;
};

TRect Intersect(const TRect& a, const TRect& b);
TRect Union(const TRect& a, const TRect& b);

}  // namespace Win
