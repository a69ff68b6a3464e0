// Random input sequences run through EditaTexto on the headless backend and checked against
// the reference model after every event: the case state, the edit line, the key captions and,
// at the end, the returned bytes. Time passes in the backend's virtual milliseconds, so keys
// held down repeat as the model says. A divergence is shrunk to a short sequence printed in the
// form kRegressions below takes, so that it can be pasted there and run every time.
//
//   EDITA_MODEL_SEED       the base seed (decimal or 0x...); sequence i uses seed + i
//   EDITA_MODEL_SEQUENCES  how many sequences to run
#include <cstdlib>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>

#include "TScript.h"
#include "model/DialogModel.h"
#include "support/EditorHarness.h"
#include "support/Keys.h"

#if defined(__SANITIZE_ADDRESS__)
#define EDITA_MODEL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define EDITA_MODEL_ASAN 1
#endif
#endif

namespace EditaTest {
namespace {

using namespace std::string_literals;
using Cli_Lum00731::boCriado;
using Cli_Lum00731::EditaTexto;
using Cli_Lum00731::frmEdiTexto;
using EditaModel::TDialogModel;
using EditaModel::TEnding;
using K = Win::TInputEvent::TKind;

constexpr std::uint64_t kDefaultSeed = 0xED17A7E5;
#ifdef EDITA_MODEL_ASAN
// A dialog costs several times as much under the sanitizers: 2,000 sequences keep that run
// about as long as the normal one, and still send every kind of event thousands of times.
constexpr int kDefaultSequences = 2000;
#else
constexpr int kDefaultSequences = 10000;
#endif
// Divergences shrunk and printed in full; later ones are only counted.
constexpr int kReported = 3;

// -- Events ----------------------------------------------------------------------------------

// One thing the user does, as a person would describe it.
struct TEvent {
  enum class TKind { Click, ClickAt, SlideOff, Cancelled, Key, Char, Down, Close, Hold, HoldOff, HoldThen, Wait };
  TKind Kind = TKind::Close;
  std::string Name;        // Click, SlideOff, Cancelled, Hold*: the on-screen key; Key: the keyboard key, as `edita` scripts name it
  int X = 0, Y = 0;        // ClickAt: the point; SlideOff, HoldOff: where the pointer slides to and is released
  std::uint16_t Code = 0;  // Char: the byte; Down: the virtual-key code
  int Ms = 0;              // Hold*: how long the key is held (before sliding off, or the second touch); Wait
  std::string Other;       // HoldThen: the key the second touch clicks
};

// The constructors a regression case is written with.
namespace Ev {
TEvent Make(TEvent::TKind kind, std::string name = "", int x = 0, int y = 0, std::uint16_t code = 0) {
  TEvent e;
  e.Kind = kind;
  e.Name = std::move(name);
  e.X = x;
  e.Y = y;
  e.Code = code;
  return e;
}
TEvent Click(std::string key) { return Make(TEvent::TKind::Click, std::move(key)); }
TEvent ClickAt(int x, int y) { return Make(TEvent::TKind::ClickAt, "", x, y); }
TEvent SlideOff(std::string key, int x, int y) { return Make(TEvent::TKind::SlideOff, std::move(key), x, y); }
// Pressed on a key, the window loses the pointer, released on the key.
TEvent Cancelled(std::string key) { return Make(TEvent::TKind::Cancelled, std::move(key)); }
TEvent Key(std::string name) { return Make(TEvent::TKind::Key, std::move(name)); }
TEvent Char(std::uint8_t c) { return Make(TEvent::TKind::Char, "", 0, 0, c); }
TEvent Down(std::uint16_t vk) { return Make(TEvent::TKind::Down, "", 0, 0, vk); }
TEvent Close() { return Make(TEvent::TKind::Close); }
// Pressed on a key, held ms, released on it.
TEvent Hold(std::string key, int ms) {
  TEvent e = Make(TEvent::TKind::Hold, std::move(key));
  e.Ms = ms;
  return e;
}
// Pressed on a key, held ms, slid to (x, y), held 100 ms more and released there.
TEvent HoldOff(std::string key, int ms, int x, int y) {
  TEvent e = Make(TEvent::TKind::HoldOff, std::move(key), x, y);
  e.Ms = ms;
  return e;
}
// Pressed on a key, held ms, then a second touch clicks another key; the first is never released.
TEvent HoldThen(std::string key, int ms, std::string other) {
  TEvent e = Make(TEvent::TKind::HoldThen, std::move(key));
  e.Ms = ms;
  e.Other = std::move(other);
  return e;
}
TEvent Wait(int ms) {
  TEvent e = Make(TEvent::TKind::Wait);
  e.Ms = ms;
  return e;
}
}  // namespace Ev

struct TSequence {
  std::string Texto;
  std::string Titulo;
  std::vector<TEvent> Events;
};

// A C++ literal for any bytes: octal escapes cannot run into the next character as hex ones can.
std::string Literal(std::string_view bytes) {
  std::string out = "\"";
  for (char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '"' || b == '\\') {
      out += '\\';
      out += ch;
    } else if (b >= 0x20 && b < 0x7F) {
      out += ch;
    } else {
      const char octal[] = {'\\', static_cast<char>('0' + (b >> 6)), static_cast<char>('0' + ((b >> 3) & 7)),
                            static_cast<char>('0' + (b & 7)), 0};
      out += octal;
    }
  }
  return out + "\"s";
}

std::string Hex(std::uint64_t value) {
  std::ostringstream s;
  s << "0x" << std::uppercase << std::hex << value;
  return s.str();
}

std::string Code(const TEvent& e) {
  using T = TEvent::TKind;
  switch (e.Kind) {
    case T::Click: return "Ev::Click(\"" + e.Name + "\")";
    case T::ClickAt: return "Ev::ClickAt(" + std::to_string(e.X) + ", " + std::to_string(e.Y) + ")";
    case T::SlideOff:
      return "Ev::SlideOff(\"" + e.Name + "\", " + std::to_string(e.X) + ", " + std::to_string(e.Y) + ")";
    case T::Cancelled: return "Ev::Cancelled(\"" + e.Name + "\")";
    case T::Key: return "Ev::Key(\"" + e.Name + "\")";
    case T::Char: return "Ev::Char(" + Hex(e.Code) + ")";
    case T::Down: return "Ev::Down(" + std::to_string(e.Code) + ")";
    case T::Close: return "Ev::Close()";
    case T::Hold: return "Ev::Hold(\"" + e.Name + "\", " + std::to_string(e.Ms) + ")";
    case T::HoldOff:
      return "Ev::HoldOff(\"" + e.Name + "\", " + std::to_string(e.Ms) + ", " + std::to_string(e.X) + ", " +
             std::to_string(e.Y) + ")";
    case T::HoldThen:
      return "Ev::HoldThen(\"" + e.Name + "\", " + std::to_string(e.Ms) + ", \"" + e.Other + "\")";
    case T::Wait: return "Ev::Wait(" + std::to_string(e.Ms) + ")";
  }
  return "?";
}

std::string Code(const TSequence& s) {
  std::string out = "{" + Literal(s.Texto) + ", " + Literal(s.Titulo) + ", {";
  for (std::size_t i = 0; i < s.Events.size(); ++i) out += (i ? ", " : "") + Code(s.Events[i]);
  return out + "}},";
}

Win::TInputEvent Pointer(K kind, int x, int y) {
  Win::TInputEvent e{kind};
  e.X = x;
  e.Y = y;
  return e;
}

const TestKeys::TKey& KeyNamed(const std::string& name) {
  const TestKeys::TKey* key = TestKeys::FindKey(name);
  if (key == nullptr) throw std::invalid_argument("no on-screen key named '" + name + "'");
  return *key;
}

// One entry of the window's input: an event, or time passing (WaitMs > 0).
struct TInput {
  Win::TInputEvent Event;
  int WaitMs = 0;
};

TInput Waiting(int ms) { return {{}, ms}; }

// The messages the window receives for an event, and the time between them. Keys are aimed at
// where the key table has them, which is where the model looks for them too, so a key out of
// its place shows as a divergence.
std::vector<TInput> InputOf(const TEvent& e) {
  using T = TEvent::TKind;
  const auto centre = [&e](K kind, const std::string& name) {
    const TestKeys::TKey& key = KeyNamed(name);
    return TInput{Pointer(kind, key.CentreX(), key.CentreY())};
  };
  switch (e.Kind) {
    case T::Click: return {centre(K::PointerDown, e.Name), centre(K::PointerUp, e.Name)};
    case T::ClickAt: return {{Pointer(K::PointerDown, e.X, e.Y)}, {Pointer(K::PointerUp, e.X, e.Y)}};
    case T::SlideOff:
      return {centre(K::PointerDown, e.Name), {Pointer(K::PointerMove, e.X, e.Y)}, {Pointer(K::PointerUp, e.X, e.Y)}};
    case T::Cancelled: return {centre(K::PointerDown, e.Name), {Win::TInputEvent{K::Cancel}}, centre(K::PointerUp, e.Name)};
    case T::Key: {
      std::vector<TInput> inputs;
      for (const Win::TInputEvent& k : Edita::KeyEvents(e.Name)) inputs.push_back({k});
      return inputs;
    }
    case T::Char: {
      Win::TInputEvent c{K::Char};
      c.Char = static_cast<std::uint8_t>(e.Code);
      return {{c}};
    }
    case T::Down: {
      Win::TInputEvent down{K::KeyDown}, up{K::KeyUp};
      down.Key = up.Key = e.Code;
      return {{down}, {up}};
    }
    case T::Close: return {{Win::TInputEvent{K::Close}}};
    case T::Hold: return {centre(K::PointerDown, e.Name), Waiting(e.Ms), centre(K::PointerUp, e.Name)};
    case T::HoldOff:
      return {centre(K::PointerDown, e.Name), Waiting(e.Ms), {Pointer(K::PointerMove, e.X, e.Y)}, Waiting(100),
              {Pointer(K::PointerUp, e.X, e.Y)}};
    case T::HoldThen:
      return {centre(K::PointerDown, e.Name), Waiting(e.Ms), centre(K::PointerDown, e.Other),
              centre(K::PointerUp, e.Other)};
    case T::Wait: return {Waiting(e.Ms)};
  }
  return {};
}

void Apply(TDialogModel& m, const Win::TInputEvent& e) {
  switch (e.Kind) {
    case K::PointerDown: m.PointerDown(e.X, e.Y); break;
    case K::PointerMove: m.PointerMove(e.X, e.Y); break;
    case K::PointerUp: m.PointerUp(e.X, e.Y); break;
    case K::KeyDown: m.KeyDown(e.Key); break;
    case K::KeyUp: m.KeyUp(e.Key); break;
    case K::Char: m.Char(e.Char); break;
    case K::Close: m.CloseRequest(); break;
    case K::Cancel: m.PointerCancel(); break;
    case K::Expose:  // a repaint changes nothing the dialog holds
    case K::None: break;
  }
}

std::string Quote(std::string_view bytes) {
  std::ostringstream s;
  Vcl::PrintTo(String(bytes), &s);
  return s.str();
}

// -- The generator ---------------------------------------------------------------------------

// The keyboard's keys as `edita` scripts name them: letters, digits, punctuation, the keys
// that edit or end the dialog, keys that do nothing here, and some held with Shift.
const std::vector<std::string>& KeyboardKeys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> k;
    for (char c = 'a'; c <= 'z'; ++c) {
      k.emplace_back(1, c);
      k.emplace_back(1, static_cast<char>(c - 'a' + 'A'));
      k.push_back("shift+"s + c);
    }
    for (char c = '0'; c <= '9'; ++c) {
      k.emplace_back(1, c);
      k.push_back("shift+"s + c);
    }
    for (const char* name :
         {"Return", "KP_Enter", "Escape", "BackSpace", "Delete", "Tab", "Shift_L", "Shift_R", "Caps_Lock",
          "Control_L", "Control_R", "Alt_L", "Left", "Right", "Up", "Down", "Home", "End", "Insert", "space",
          "comma", "period", "slash", "minus", "equal", "semicolon", "apostrophe", "grave", "bracketleft",
          "bracketright", "backslash", "underscore", "less", "greater", "question", "plus", "colon", "quotedbl",
          "asciitilde", "braceleft", "braceright", "bar", "parenright", "exclam", "at", "numbersign", "dollar",
          "percent", "asciicircum", "ampersand", "asterisk", "parenleft", "ccedilla", "Ccedilla",
          "shift+space", "shift+comma", "shift+period", "shift+slash", "shift+Return", "shift+Escape",
          "shift+BackSpace", "shift+Delete", "shift+Caps_Lock", "shift+ccedilla"})
      k.emplace_back(name);
    return k;
  }();
  return keys;
}

class TGenerator {
 public:
  explicit TGenerator(std::uint64_t seed) : FRng(seed) {}

  TSequence Sequence() {
    TSequence s;
    s.Texto = Text();
    s.Titulo = Text();
    const int n = Between(1, 40);
    for (int i = 0; i < n; ++i) s.Events.push_back(Event());
    return s;
  }

 private:
  int Between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(FRng); }
  template <class T>
  const T& Pick(const std::vector<T>& from) { return from[static_cast<std::size_t>(Between(0, static_cast<int>(from.size()) - 1))]; }

  // Existing texts and titles: empty, blank, plain words, or any bytes at all (NUL included).
  std::string Text() {
    const int kind = Between(0, 9);
    if (kind <= 2) return "";
    if (kind == 3) return std::string(static_cast<std::size_t>(Between(1, 3)), ' ');
    std::string t;
    const int length = Between(1, 20);
    for (int i = 0; i < length; ++i)
      t += kind <= 5 ? "abc XYZ.,/019"[Between(0, 12)] : static_cast<char>(Between(0, 255));
    return t;
  }

  TEvent Event() {
    const int roll = Between(0, 99);
    if (roll < 34) return Ev::Click(std::string(Pick(Keys()).Name));
    if (roll < 40) return Held();
    if (roll < 44) return ClickNearAnEdge();
    if (roll < 48) return SlideOff();
    if (roll < 50) return Ev::Cancelled(std::string(Pick(Keys()).Name));
    if (roll < 72) return Ev::Key(Pick(KeyboardKeys()));
    if (roll < 87) {
      // Every byte value, with the accepted ones more often than chance would give them.
      if (Between(0, 4) < 3) return Ev::Char(static_cast<std::uint8_t>(Between(0, 255)));
      static const std::string accepted = "aqzAQZ059 ,./_\xE7\xC7";
      return Ev::Char(static_cast<std::uint8_t>(accepted[static_cast<std::size_t>(Between(0, static_cast<int>(accepted.size()) - 1))]));
    }
    if (roll < 99) return Down();
    return Ev::Close();
  }

  static const std::vector<TestKeys::TKey>& Keys() {
    static const std::vector<TestKeys::TKey> keys(TestKeys::kKeys.begin(), TestKeys::kKeys.end());
    return keys;
  }

  // A click at a point around the border of a key, or anywhere in or just outside the window.
  TEvent ClickNearAnEdge() {
    if (Between(0, 3) == 0) return Ev::ClickAt(Between(-10, 760), Between(-10, 467));
    const TestKeys::TKey& k = Pick(Keys());
    return Ev::ClickAt(Between(k.Left - 2, k.Right() + 1), Between(k.Top - 2, k.Bottom() + 1));
  }

  // A key held for a while, the backspace key half of the time: released on it, slid off, a
  // second touch, or simply time passing. The times are around the repeat's edges often.
  TEvent Held() {
    const int kind = Between(0, 5);
    if (kind == 5) return Ev::Wait(Between(0, 1) ? Between(1, 200) : HoldMs());
    const std::string key = Between(0, 1) ? "spdBackSpace" : std::string(Pick(Keys()).Name);
    if (kind <= 2) return Ev::Hold(key, HoldMs());
    if (kind == 3) {
      const TEvent slide = SlideOff();
      return Ev::HoldOff(key, HoldMs(), slide.X, slide.Y);
    }
    return Ev::HoldThen(key, HoldMs(), std::string(Pick(Keys()).Name));
  }
  int HoldMs() {
    static const std::vector<int> edges = {0, 1, 499, 500, 501, 559, 560, 561, 1000};
    return Between(0, 2) == 0 ? Pick(edges) : Between(0, 1500);
  }

  // Pressed on a key, then moved off it and released elsewhere, over another key or not.
  TEvent SlideOff() {
    const TestKeys::TKey& k = Pick(Keys());
    for (;;) {
      const int x = Between(-30, 780), y = Between(-30, 490);
      if (!k.Contains(x, y)) return Ev::SlideOff(std::string(k.Name), x, y);
    }
  }

  TEvent Down() {
    static const std::vector<std::uint16_t> rules = {8, 13, 16, 20, 27, 46};
    // Keys with no rule, and codes whose low byte is one of the rules' codes.
    static const std::vector<std::uint16_t> others = {0,     9,     17,    18,    32,    37,    45,
                                                      65,    90,    112,   0xBE,  0xFF,  0x108, 0x10D,
                                                      0x110, 0x114, 0x11B, 0x12E, 0xFFFF};
    const int kind = Between(0, 3);
    if (kind <= 1) return Ev::Down(Pick(rules));
    if (kind == 2) return Ev::Down(Pick(others));
    return Ev::Down(static_cast<std::uint16_t>(Between(0, 0xFFFF)));
  }

  std::mt19937_64 FRng;
};

// -- Running a sequence ----------------------------------------------------------------------

std::uint64_t EnvNumber(const char* name, std::uint64_t fallback) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == 0) return fallback;
  char* end = nullptr;
  const std::uint64_t n = std::strtoull(value, &end, 0);
  if (end == value || *end != 0) {
    ADD_FAILURE() << name << "='" << value << "' is not a number; using " << fallback;
    return fallback;
  }
  return n;
}

// What the runs covered, so a generator that stopped reaching a state is noticed.
struct TCoverage {
  int Sequences = 0;
  long Events = 0;
  int Endings[4] = {};
  int CaseStates[4] = {};     // (caps lock, shift) seen when an event was about to be sent
  int CaptionsApart = 0;      // captions not following caps lock XOR shift (after key-down 16)
  long Repeats = 0;           // clicks of keys held down
};

// Each sequence is one EditaTexto call on a headless backend of its own, fed the way the
// editor fixture's Then steps feed a dialog: one step each time the dialog wants input and
// the queue is empty. A backend keeps the last frame of every window it has shown, so one
// backend for thousands of dialogs would hold gigabytes; a fresh one per dialog holds one.
class ModelTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const HMODULE package = [] {
      SetPackagePath({EDITA_BINARY_DIR "/lib"});
      return LoadPackage("PKG_LUM00731");
    }();
    ASSERT_NE(package, nullptr);
  }
  void TearDown() override { Win::SetBackend(nullptr); }

  // Runs one dialog; returns the first divergence from the model, or nothing.
  std::optional<std::string> Run(const TSequence& s) {
    FRun = TRun{};
    FRun.Sequence = &s;
    FRun.Model.emplace(s.Texto);
    auto backend = std::make_unique<Win::THeadlessBackend>();
    std::size_t next = 0;
    backend->SetFeeder([this, &next, steps = s.Events.size() + 1](Win::THeadlessBackend& b) {
      while (next < steps && b.Pending() == 0) Step(b, next++);
    });
    Win::SetBackend(std::move(backend));

    String result;
    try {
      result = EditaTexto(String(s.Titulo), String(s.Texto), 0, 0, 0);
    } catch (const std::exception& e) {
      if (!FRun.Divergence) FRun.Divergence = "EditaTexto raised: "s + e.what();
    }
    // Messages left behind by the event that closed the window (a key's release) go with it.
    Win::SetBackend(nullptr);

    ++FCoverage.Sequences;
    FCoverage.Endings[static_cast<int>(FRun.Model->Ending())]++;
    FCoverage.Repeats += FRun.Model->Repeats();
    if (FRun.Divergence) return FRun.Divergence;
    const TDialogModel& m = *FRun.Model;
    if (!m.Closed())
      return "the dialog ended during " + After(FRun.StepsRun - 1) + ", but the model has it open";
    if (result.View() != m.Result())
      return "EditaTexto returned " + Quote(result.View()) + ", the model " + Quote(m.Result());
    if (frmEdiTexto != nullptr || boCriado) return "frmEdiTexto or boCriado not cleared when EditaTexto returned";
    return std::nullopt;
  }

  // Drops events, and bytes of the texts, while the sequence still diverges.
  TSequence Shrink(TSequence s) {
    const auto fails = [this](const TSequence& t) { return Run(t).has_value(); };
    std::size_t parts = 2;
    while (!s.Events.empty()) {
      const std::size_t size = s.Events.size();
      const std::size_t chunk = (size + parts - 1) / parts;
      bool dropped = false;
      for (std::size_t start = 0; start < size && !dropped; start += chunk) {
        TSequence t = s;
        t.Events.erase(t.Events.begin() + static_cast<long>(start),
                       t.Events.begin() + static_cast<long>(std::min(size, start + chunk)));
        if (fails(t)) {
          s = std::move(t);
          parts = std::max<std::size_t>(parts - 1, 2);
          dropped = true;
        }
      }
      if (dropped) continue;
      if (chunk == 1) break;
      parts = std::min(parts * 2, size);
    }
    for (std::string TSequence::*text : {&TSequence::Texto, &TSequence::Titulo})
      for (std::size_t i = (s.*text).size(); i-- > 0;) {
        TSequence t = s;
        (t.*text).erase(i, 1);
        if (fails(t)) s = std::move(t);
      }
    return s;
  }

  TCoverage FCoverage;

 private:
  struct TRun {
    const TSequence* Sequence = nullptr;
    std::optional<TDialogModel> Model;
    std::optional<std::string> Divergence;
    std::size_t StepsRun = 0;
    bool Finished = false;
  };

  std::string After(std::size_t step) const {
    if (step == 0 || step > FRun.Sequence->Events.size()) return step == 0 ? "the opening" : "the final close";
    return "event " + std::to_string(step) + " (" + Code(FRun.Sequence->Events[step - 1]) + ")";
  }

  // Step i runs when the dialog wants input and events 1..i have been handled: it compares
  // the window with the model, then sends event i + 1, or after the last event a close request.
  void Step(Win::THeadlessBackend& b, std::size_t i) {
    if (FRun.Finished) return;
    FRun.StepsRun = i + 1;
    TDialogModel& m = *FRun.Model;
    if (m.Closed())
      FRun.Divergence = "the window is still open after " + After(i) + ", which closes it";
    else if (frmEdiTexto == nullptr)
      FRun.Divergence = "frmEdiTexto is null while the dialog runs, after " + After(i);
    else if (auto d = Difference(*frmEdiTexto, m))
      FRun.Divergence = "after " + After(i) + ": " + *d;
    if (FRun.Divergence) {
      FRun.Finished = true;
      b.PushClose();
      return;
    }
    FCoverage.CaseStates[m.CapsLock() * 2 + m.Shift()]++;
    if (m.CaptionsUpper() != (m.CapsLock() != m.Shift())) FCoverage.CaptionsApart++;
    if (i == FRun.Sequence->Events.size()) {
      m.CloseRequest();
      b.PushClose();
      return;
    }
    const std::vector<TInput> inputs = InputOf(FRun.Sequence->Events[i]);
    for (std::size_t k = 0; k < inputs.size(); ++k) {
      const TInput& input = inputs[k];
      if (input.WaitMs > 0) {
        b.PushWait(input.WaitMs);
        m.Wait(input.WaitMs, k + 1 < inputs.size() && inputs[k + 1].WaitMs == 0);
        continue;
      }
      b.Push(input.Event);
      Apply(m, input.Event);
      ++FCoverage.Events;
    }
    // A click left due behind that input comes before the next step.
    m.Wait(0);
  }

  static std::optional<std::string> Difference(TfrmEdiTexto& f, const TDialogModel& m) {
    std::string d;
    const auto differs = [&d](const std::string& what, std::string_view window, std::string_view model) {
      if (window != model) d += what + " is " + Quote(window) + ", the model has " + Quote(model) + "; ";
    };
    if (f.boCapsLock != m.CapsLock() || f.boShift != m.Shift())
      d += "caps lock/shift are " + std::to_string(f.boCapsLock) + "/" + std::to_string(f.boShift) +
           ", the model has " + std::to_string(m.CapsLock()) + "/" + std::to_string(m.Shift()) + "; ";
    differs("lblTexto", f.lblTexto->Caption().View(), m.EditLine());
    differs("lblTextoOrig", f.lblTextoOrig->Caption().View(), m.Existing());
    // Captions: one line when every letter key shows the other case, the keys otherwise.
    std::string letters;
    int wrong = 0, wrongCase = 0;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
      const std::string name = "sbt"s + letter;
      auto* key = dynamic_cast<TControl*>(f.FindComponent(name));
      const std::string shown = key ? key->Caption().ToStdString() : "(no key " + name + ")";
      const std::string expected = m.LetterCaption(letter);
      if (shown == expected) continue;
      ++wrong;
      if (shown.size() == 1 && (shown[0] ^ 0x20) == expected[0]) ++wrongCase;
      if (wrong <= 3) letters += name + " is " + Quote(shown) + ", the model has " + Quote(expected) + "; ";
    }
    if (wrong == 26 && wrongCase == 26)
      d += "the letter keys show "s + (m.CaptionsUpper() ? "lower" : "upper") + " case, the model has " +
           (m.CaptionsUpper() ? "upper" : "lower") + "; ";
    else
      d += letters + (wrong > 3 ? "and " + std::to_string(wrong - 3) + " more letter keys; " : "");
    differs("sbtCCdil", f.sbtCCdil->Caption().View(), m.CCedillaCaption());
    if (d.empty()) return std::nullopt;
    d.resize(d.size() - 2);
    return d;
  }

  TRun FRun;
};

// -- Tests -----------------------------------------------------------------------------------

// The random sequences in shards that ctest runs side by side; sequence i belongs to shard
// i % kShards, so the set of sequences does not depend on the number of shards.
constexpr int kShards = 4;

class ModelShardTest : public ModelTest, public ::testing::WithParamInterface<int> {};

TEST_P(ModelShardTest, RandomSequencesAgreeWithTheModel) {
  const int shard = GetParam();
  const std::uint64_t seed = EnvNumber("EDITA_MODEL_SEED", kDefaultSeed);
  const auto count = static_cast<int>(EnvNumber("EDITA_MODEL_SEQUENCES", kDefaultSequences));
  int ran = 0, divergences = 0;
  for (int index = shard; index < count; index += kShards) {
    ++ran;
    const TSequence s = TGenerator(seed + static_cast<std::uint64_t>(index)).Sequence();
    const std::optional<std::string> what = Run(s);
    if (!what) continue;
    if (++divergences > kReported) continue;
    const TSequence shortest = Shrink(s);
    ADD_FAILURE() << "sequence " << index << " of seed " << seed << " (" << Hex(seed)
                  << ") diverges from the model: " << *what << "\n  as generated: " << Code(s)
                  << "\n  rerun alone with EDITA_MODEL_SEED=" << seed + static_cast<std::uint64_t>(index)
                  << " EDITA_MODEL_SEQUENCES=1\n  shortest failing sequence (" << shortest.Events.size()
                  << " events), for kRegressions:\n    " << Code(shortest)
                  << "\n  which diverges: " << Run(shortest).value_or("(no longer)");
  }
  std::cout << "model shard " << shard + 1 << "/" << kShards << ": " << ran << " of " << count << " sequences, "
            << FCoverage.Events << " input events, seed " << seed << ": " << divergences << " divergences\n";
  RecordProperty("sequences", ran);
  RecordProperty("divergences", divergences);
  EXPECT_EQ(divergences, 0) << "of " << ran << " sequences from seed " << seed;

  // The generator reaches every case state and every way a dialog ends.
  if (ran >= 200) {
    for (int state = 0; state < 4; ++state) EXPECT_GT(FCoverage.CaseStates[state], 0) << "case state " << state;
    EXPECT_GT(FCoverage.CaptionsApart, 0);
    EXPECT_GT(FCoverage.Endings[static_cast<int>(TEnding::Confirmed)], 0);
    EXPECT_GT(FCoverage.Endings[static_cast<int>(TEnding::Left)], 0);
    EXPECT_GT(FCoverage.Endings[static_cast<int>(TEnding::CloseRequested)], 0);
    EXPECT_GT(FCoverage.Repeats, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, ModelShardTest, ::testing::Range(0, kShards));

// Hand-picked sequences for rules that are easy to get wrong, run every time. A divergence of
// the random run is added here as it is printed.
const std::vector<TSequence> kRegressions = {
    // The shift armed at opening takes the first letter only.
    {""s, ""s, {Ev::Click("sbtq"), Ev::Click("sbtq"), Ev::Key("Return")}},
    // Key-down 16 arms the shift without relabelling; the next letter relabels.
    {""s, ""s, {Ev::Click("sbtShift"), Ev::Down(16), Ev::Click("sbtw"), Ev::Click("sbtw")}},
    // A physical Shift is a key-down 16 followed by the character the keyboard made.
    {"abc"s, "T"s, {Ev::Click("sbtShift"), Ev::Key("shift+a"), Ev::Key("b"), Ev::Key("Return")}},
    // Caps lock with the shift armed types lower case once.
    {""s, ""s, {Ev::Click("sbtCapsLock"), Ev::Click("sbtShift"), Ev::Click("sbta"), Ev::Click("sbta")}},
    {""s, ""s, {Ev::Key("Caps_Lock"), Ev::Key("shift+ccedilla"), Ev::Click("sbtCCdil"), Ev::Key("Ccedilla")}},
    // The underscore key types; the minus and percent characters do not and leave the shift armed.
    {""s, ""s, {Ev::Char('-'), Ev::Char('%'), Ev::Click("sbt_"), Ev::Key("underscore"), Ev::Char('a')}},
    // The period key types "."; the correction key sends the same code as a key-down and clears.
    {""s, ""s, {Ev::Click("sbtPonto"), Ev::Click("sbtPonto"), Ev::Click("sbtCorrigir"), Ev::Click("sbtPonto")}},
    // Backspace on an empty line, then the filter, then typing after it.
    {""s, ""s, {Ev::Click("spdBackSpace"), Ev::Key("x"), Ev::Click("sbtFiltro"), Ev::Key("a"), Ev::Down(8)}},
    // Codes whose low byte is a rule's code are other keys.
    {""s, ""s, {Ev::Char('a'), Ev::Down(0x108), Ev::Down(0x12E), Ev::Down(0x114), Ev::Down(0x110), Ev::Down(0x11B)}},
    // A press that slides off a key clicks nothing, even released over another key.
    {"x"s, ""s, {Ev::SlideOff("sbtEnter", 40, 400), Ev::SlideOff("sbtq", 76 + 28, 236 + 23), Ev::Char('a')}},
    // Losing the pointer while a key is held: released on the key, it still types nothing.
    {""s, ""s, {Ev::Cancelled("sbtq"), Ev::Cancelled("sbtEnter"), Ev::Click("sbtw")}},
    // Key edges: the right and bottom edges belong to the neighbour or to nobody.
    {""s, ""s, {Ev::ClickAt(16, 186), Ev::ClickAt(73, 186), Ev::ClickAt(72, 231), Ev::ClickAt(72, 232), Ev::ClickAt(615, 300)}},
    // Existing text of any bytes comes back unchanged, NUL included.
    {"\000\201\377a"s, "\000"s, {Ev::Key("z"), Ev::Key("Escape")}},
    {"\000\201\377a"s, "   "s, {Ev::Key("z"), Ev::Click("sbtEnter")}},
    // Closed by the window system: nothing is returned, whatever was typed.
    {"abc"s, ""s, {Ev::Char('a'), Ev::Close(), Ev::Char('b')}},
    // Events after the one that closes the dialog reach nothing.
    {""s, ""s, {Ev::Key("shift+Return"), Ev::Char('b')}},
    {""s, ""s, {Ev::Char('q'), Ev::Click("sbtSair"), Ev::Click("sbtq")}},
    // The backspace key held: one on release before 500 ms, one at 500 and every 60 ms after,
    // none on release; sliding off or a second touch stops it; no other key repeats.
    {""s, ""s, {Ev::Char('a'), Ev::Char('b'), Ev::Char('c'), Ev::Hold("spdBackSpace", 499), Ev::Key("Return")}},
    {"x"s, ""s, {Ev::Key("a"), Ev::Key("b"), Ev::Key("c"), Ev::Hold("spdBackSpace", 500), Ev::Key("Return")}},
    {""s, ""s, {Ev::Click("sbtFiltro"), Ev::Key("a"), Ev::Key("b"), Ev::Key("c"), Ev::Key("d"), Ev::Key("e"),
                Ev::Hold("spdBackSpace", 620), Ev::Key("Return")}},
    {""s, ""s, {Ev::Key("a"), Ev::Key("b"), Ev::Key("c"), Ev::Key("d"), Ev::Key("e"), Ev::Key("f"), Ev::Key("g"),
                Ev::HoldOff("spdBackSpace", 561, 300, 60), Ev::HoldThen("spdBackSpace", 560, "sbtq"), Ev::Wait(900)}},
    {""s, ""s, {Ev::Hold("sbtq", 1000), Ev::Hold("sbtEnter", 1000)}},
    // Held past the dialog's end: the repeat goes with it.
    {"abc"s, ""s, {Ev::Key("a"), Ev::HoldThen("spdBackSpace", 700, "sbtSair"), Ev::Wait(1000)}},
};

TEST_F(ModelTest, RegressionSequences) {
  for (const TSequence& s : kRegressions) {
    SCOPED_TRACE(Code(s));
    const std::optional<std::string> what = Run(s);
    EXPECT_FALSE(what.has_value()) << what.value_or("");
  }
}

// The model against the dialog's own worked examples, so that the model and the editor
// cannot drift away from the rules together.
TEST(DialogModelTest, WorkedExamples) {
  const auto type = [](TDialogModel& m, std::string_view bytes) {
    for (char c : bytes) m.Char(static_cast<std::uint8_t>(c));
  };
  const auto click = [](TDialogModel& m, std::string_view key) {
    const TestKeys::TKey* k = TestKeys::FindKey(key);
    ASSERT_NE(k, nullptr) << key;
    m.PointerDown(k->CentreX(), k->CentreY());
    m.PointerUp(k->CentreX(), k->CentreY());
  };
  {
    TDialogModel m("");
    EXPECT_TRUE(m.Shift());
    EXPECT_TRUE(m.CaptionsUpper());
    EXPECT_EQ(m.LetterCaption('q'), "Q");
    EXPECT_EQ(m.CCedillaCaption(), "\xC7");
    type(m, "ab");
    EXPECT_EQ(m.EditLine(), "Ab");
    EXPECT_FALSE(m.CaptionsUpper());
  }
  {
    TDialogModel m("");
    click(m, "sbtCapsLock");
    click(m, "sbtShift");
    EXPECT_FALSE(m.CaptionsUpper());
    type(m, "a");
    EXPECT_EQ(m.EditLine(), "a");
    EXPECT_FALSE(m.Shift());
    EXPECT_TRUE(m.CaptionsUpper());
  }
  {
    TDialogModel m("");
    type(m, "-%_\x01");
    EXPECT_EQ(m.EditLine(), "_");  // the underscore is taken and disarms; the others are not
    EXPECT_FALSE(m.Shift());
    m.KeyDown(16);
    EXPECT_TRUE(m.Shift());
    EXPECT_FALSE(m.CaptionsUpper());
    type(m, "\xE7");
    EXPECT_EQ(m.EditLine(), "_\xE7");
    EXPECT_FALSE(m.Shift());
  }
  {
    TDialogModel m("");
    click(m, "sbtq");
    click(m, "sbtq");
    click(m, "sbtCCdil");
    EXPECT_EQ(m.EditLine(), "Qq\xE7");
    click(m, "sbtCorrigir");
    EXPECT_EQ(m.EditLine(), "");
    click(m, "sbtPonto");
    click(m, "spdBackSpace");
    click(m, "spdBackSpace");
    EXPECT_EQ(m.EditLine(), "");
    type(m, "xyz");
    click(m, "sbtFiltro");
    type(m, "a");
    EXPECT_EQ(m.EditLine(), "%a");
  }
  {
    TDialogModel m("abc");
    type(m, "def");
    m.KeyDown(13);
    EXPECT_EQ(m.Result(), "abcDef");
    EXPECT_EQ(m.Ending(), TEnding::Confirmed);
    type(m, "g");  // closed: nothing reaches it any more
    EXPECT_EQ(m.EditLine(), "Def");
  }
  {
    TDialogModel m("abc");
    type(m, "def");
    m.KeyDown(27);
    EXPECT_EQ(m.Result(), "abc");
  }
  {
    // The backspace key held a second: one at 500 ms and eight more, 60 ms apart; its release
    // deletes nothing more. Slid off at 560 ms and back on, it stops at two.
    TDialogModel m("");
    type(m, "abcdefghijkl");
    const TestKeys::TKey& back = TestKeys::Key("spdBackSpace");
    m.PointerDown(back.CentreX(), back.CentreY());
    m.Wait(499);
    EXPECT_EQ(m.EditLine(), "Abcdefghijkl");
    m.Wait(501);
    m.PointerUp(back.CentreX(), back.CentreY());
    EXPECT_EQ(m.EditLine(), "Abc");
    type(m, "defghi");
    m.PointerDown(back.CentreX(), back.CentreY());
    m.Wait(560);
    m.PointerMove(0, 0);
    m.PointerMove(back.CentreX(), back.CentreY());
    m.Wait(1000);
    m.PointerUp(back.CentreX(), back.CentreY());
    EXPECT_EQ(m.EditLine(), "Abcdefg");
    EXPECT_EQ(m.Repeats(), 11);
  }
  {
    TDialogModel m("abc");
    const TestKeys::TKey& enter = TestKeys::Key("sbtEnter");
    m.PointerDown(enter.CentreX(), enter.CentreY());
    m.PointerMove(10, 10);
    m.PointerUp(10, 10);
    EXPECT_FALSE(m.Closed());
    m.CloseRequest();
    EXPECT_EQ(m.Result(), "");
    EXPECT_EQ(m.Ending(), TEnding::CloseRequested);
  }
}

}  // namespace
}  // namespace EditaTest
