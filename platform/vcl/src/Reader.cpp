/*
 * Fills a component and creates its children from the text of a window resource. The tokenizer
 * keeps one token ahead in FToken; the parsing methods test it, take what they need and call
 * Advance, and nested objects are read by recursion. Names in the text are resolved at run time
 * through class descriptions: properties in the class of the object being set, fields and event
 * handlers in the root's class. The first error in the text ends the reading with an EReadError
 * that gives resource, line and column.
 */
#include "vcl/Reader.h"

#include <charconv>
#include <limits>
#include <string>
#include <vector>

#include "vcl/TBitmap.h"
#include "vcl/Resources.h"
#include "vcl/TControl.h"
#include "win/Codepage.h"

namespace Vcl {
namespace {

// One word, number, string or mark of the text with the place where it starts. Parsing methods
// copy it before they call Advance, because that overwrites FToken and the copy is still needed
// for messages.
struct TToken {
  enum class TKind { End, Ident, Integer, String, Symbol };
  // Advance starts from a fresh token, so End is what remains when no text is left.
  TKind Kind = TKind::End;
  std::string Text;  // as written, for messages
  std::string Bytes;  // String: the Windows-1252 bytes
  // Set for Integer tokens; the sign is already applied.
  std::int64_t Number = 0;
  int Line = 1;
  int Column = 1;
};

// Reads one root object from one text. It keeps views of the text and the resource name, not
// copies, so both must outlive it.
class TReader {
 public:
  TReader(std::string_view text, std::string_view resourceName)
      : FText(text), FResource(resourceName) {
    // FToken must hold the first token before any parsing method runs. A bad first token therefore
    // throws from the constructor.
    Advance();
  }

  void ReadRoot(TComponent& root) {
    // Kept so that a missing 'end' can be reported with the place where the object was opened.
    const TToken start = FToken;
    ExpectIdent("object");
    const TToken name = TakeIdent("a component name");
    ExpectSymbol(":");
    const TToken cls = TakeIdent("a class name");
    // The name must be that of the root's own class; the name of a parent class is refused too.
    if (!SameText(cls.Text, root.ClassName()))
      Fail(cls, "the resource describes " + cls.Text + ", not " + std::string(root.ClassName()), "");
    // Must be set before the body is read: children are created with it, and fields and handlers
    // are looked up in its class.
    FRoot = &root;
    root.SetLoading(true);
    SetName(root, name);
    ReadBody(root, start, name.Text);
    // Checked before any Loaded() call, so text with something left over fails without one having
    // run.
    if (FToken.Kind != TToken::TKind::End) Fail(FToken, "text after the end of the root object", FToken.Text);
    // Loaded() waits until the whole text is read, so it finds every property set. The root comes
    // first, while its children are still marked as loading.
    root.SetLoading(false);
    root.Loaded();
    // Children at any depth are created with the root, not with their parent, so this one loop is
    // meant to reach nested ones too. The count is read again on each pass.
    for (int i = 0; i < root.ComponentCount(); ++i) {
      root.Components(i)->SetLoading(false);
      root.Components(i)->Loaded();
    }
  }

 private:
  // -- Objects -----------------------------------------------------------------------------

  void ReadBody(TComponent& component, const TToken& opened, const std::string& name) {
    // Reads up to and including the 'end' of this object. A nested object takes its own 'end' in
    // the inner call, so the first one seen here belongs to this component.
    for (;;) {
      if (FToken.Kind == TToken::TKind::End)
        Fail(FToken, "unclosed object '" + name + "' (opened at " + std::to_string(opened.Line) + ":" +
                         std::to_string(opened.Column) + ")", "");
      if (FToken.Kind != TToken::TKind::Ident) Fail(FToken, "expected a property, 'object' or 'end' but found", FToken.Text);
      // 'end' and 'object' are tested before properties, so neither word can serve as a property
      // name.
      if (SameText(FToken.Text, "end")) {
        Advance();
        return;
      }
      if (SameText(FToken.Text, "object")) {
        ReadChild(component);
        continue;
      }
      ReadProperty(component);
    }
  }

  void ReadChild(TComponent& parent) {
    const TToken start = FToken;
    Advance();
    const TToken name = TakeIdent("a component name");
    ExpectSymbol(":");
    const TToken cls = TakeIdent("a class name");
    const TClassInfo* info = FindClass(cls.Text);
    if (info == nullptr) Fail(cls, "unknown class", cls.Text);
    // A class may be known and still have no Create, for instance to serve as a parent of others.
    if (info->Create == nullptr) Fail(cls, "class cannot be created from a resource", cls.Text);

    TComponent* child = info->Create(FRoot);
    // Marked before the name, parent and properties are set, so code that runs for those can tell
    // that a resource is being read. ReadRoot clears it at the end.
    child->SetLoading(true);
    SetName(*child, name);
    // A control gets its parent before its properties are read, and only a TWinControl can be that
    // parent. A component that is not a control skips this and may stand inside any component.
    if (auto* control = dynamic_cast<TControl*>(child)) {
      auto* container = dynamic_cast<TWinControl*>(&parent);
      if (container == nullptr)
        Fail(name, std::string(parent.ClassName()) + " cannot hold the control", name.Text);
      control->SetParent(container);
    }
    // Each child needs a field of its own name in the root's class, whatever object it is nested
    // in. The field is filled before the child's body is read.
    const TFieldInfo* field = FRoot->ClassType().FindField(name.Text);
    if (field == nullptr) Fail(name, "unknown field of " + std::string(FRoot->ClassName()) + ":", name.Text);
    // Set refuses a child whose class does not fit the field's type, which gives the message about
    // what the field holds.
    if (!field->Set(*FRoot, child))
      Fail(cls, "field '" + std::string(field->Name) + "' of " + std::string(FRoot->ClassName()) + " holds a " +
                    std::string(field->TypeName) + ", not a",
           cls.Text);
    ReadBody(*child, start, name.Text);
  }

  void SetName(TComponent& component, const TToken& name) {
    try {
      // A name the component refuses is reported at the place of the name in the text.
      component.SetName(String(name.Text));
    } catch (const EComponentError& e) {
      Fail(name, e.what(), "");
    }
  }

  // -- Properties --------------------------------------------------------------------------

  void ReadProperty(TComponent& component) {
    // For Font.Height = -11, the first token finds Font in the component's class. At the dot the
    // target becomes the font object, Height is found in that object's class, and after '=' the
    // number is set on the font rather than on the component.
    const TToken first = FToken;
    std::string path = first.Text;
    TObject* target = &component;
    const TPropInfo* prop = FindProp(*target, first, path);
    TToken named = first;  // the token that names prop
    Advance();
    while (AtSymbol(".")) {
      if (prop->Kind != TPropKind::Object)
        Fail(FToken, "property '" + path + "' of " + std::string(component.ClassName()) + " has no parts", "");
      // The getter runs for the part before the dot, so an exception from it is reported at that
      // part's name. target must move on before the next FindProp, which searches the class of the
      // new target.
      Apply(named, [&] { target = prop->GetObject(*target); });
      Advance();
      named = TakeIdent("a property name");
      path += "." + named.Text;
      prop = FindProp(*target, named, path, &component);
    }
    // The path ended on an object, as in Font = 3. Such a property has no value of its own to set.
    if (prop->Kind == TPropKind::Object)
      Fail(first, "property '" + path + "' of " + std::string(component.ClassName()) +
                      " is an object: set its parts, as in " + path + ".Name",
           "");
    ExpectSymbol("=");
    SetValue(component, *target, *prop, path);
  }

  const TPropInfo* FindProp(TObject& target, const TToken& at, const std::string& path,
                            TComponent* owner = nullptr) {
    // The search uses the target's class, but a message about a nested part names the class of the
    // component, given as owner. For the first part of a path owner is null, as the target is the
    // component itself.
    const TPropInfo* prop = target.ClassType().FindProp(at.Text);
    if (prop == nullptr) {
      const std::string_view cls = owner ? owner->ClassName() : target.ClassName();
      Fail(at, "unknown property '" + path + "' of " + std::string(cls), "");
    }
    return prop;
  }

  // Names a property in a message; put together only when one is written.
  struct TWhere {
    // References to the strings and component of the caller, so a TWhere must not outlive the
    // SetValue call that makes it.
    const std::string& Path;
    const TComponent& Component;
    std::string Text() const { return "property '" + Path + "' of " + std::string(Component.ClassName()); }
  };

  void SetValue(TComponent& component, TObject& target, const TPropInfo& prop, const std::string& path) {
    const TWhere where{path, component};
    switch (prop.Kind) {
      case TPropKind::Integer: return SetInteger(target, prop, where);
      case TPropKind::Boolean: return SetBoolean(target, prop, where);
      case TPropKind::Enum: return SetEnum(target, prop, where);
      case TPropKind::Set: return SetSet(target, prop, where);
      case TPropKind::String: return SetString(target, prop, where);
      case TPropKind::Bitmap: return SetBitmap(target, prop, where);
      case TPropKind::Event: return SetEvent(target, prop, where);
      // Listed although it is not reached, so that the switch names this kind too.
      case TPropKind::Object: return;  // ReadProperty lets only their parts be set
    }
  }

  // Each of these reads the value at FToken for a property of its kind and sets it; `where`
  // names the property in their messages.

  // A number, or one of the property's identifiers (clRed for a colour).
  void SetInteger(TObject& target, const TPropInfo& prop, const TWhere& where) {
    const TToken value = FToken;
    // Filled from the token or by LookUp; the remaining case does not return, because Fail throws.
    std::int64_t n;
    if (value.Kind == TToken::TKind::Integer) {
      n = value.Number;
    } else if (value.Kind == TToken::TKind::Ident && LookUp(prop.Idents, value.Text, n)) {
    } else {
      Fail(value, "bad value for " + where.Text() + ":", value.Text);
    }
    // The token holds 64 bits but the property takes 32 signed ones. $FFFFFFFF is 4294967295 and
    // is refused; the same bits have to be written as -1.
    if (n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::int32_t>::max())
      Fail(value, "number out of range for " + where.Text() + ":", value.Text);
    // The next token is read before the value is set, so when that token is malformed the setter
    // does not run. The other value readers keep this order too.
    Advance();
    Apply(value, [&] { prop.SetOrdinal(target, n); });
  }

  void SetBoolean(TObject& target, const TPropInfo& prop, const TWhere& where) {
    const TToken value = FToken;
    // Numbers are refused, 0 and 1 included.
    if (value.Kind != TToken::TKind::Ident || (!SameText(value.Text, "True") && !SameText(value.Text, "False")))
      Fail(value, where.Text() + " takes True or False, not", value.Text);
    Advance();
    Apply(value, [&] { prop.SetOrdinal(target, SameText(value.Text, "True") ? 1 : 0); });
  }

  void SetEnum(TObject& target, const TPropInfo& prop, const TWhere& where) {
    const TToken value = FToken;
    std::int64_t n;
    // Unlike an Integer property, an enum does not accept its value as a number.
    if (value.Kind != TToken::TKind::Ident || !LookUp(prop.Idents, value.Text, n))
      Fail(value, "bad value for " + where.Text() + ":", value.Text);
    Advance();
    Apply(value, [&] { prop.SetOrdinal(target, n); });
  }

  // [a, b, c]: the elements' bits together.
  void SetSet(TObject& target, const TPropInfo& prop, const TWhere& where) {
    // This is the bracket, so an exception from the setter is reported at the start of the set.
    const TToken value = FToken;
    if (!AtSymbol("[")) Fail(value, where.Text() + " takes a set such as [a, b], not", value.Text);
    Advance();
    // Elements worth 1 and 4 give 5, and a repeated element changes nothing. [] leaves 0, which
    // clears the set.
    std::int64_t bits = 0;
    while (!AtSymbol("]")) {
      std::int64_t n;
      if (FToken.Kind != TToken::TKind::Ident || !LookUp(prop.Idents, FToken.Text, n))
        Fail(FToken, "bad element for " + where.Text() + ":", FToken.Text);
      bits |= n;
      Advance();
      if (AtSymbol(","))
        Advance();
      else if (!AtSymbol("]"))
        Fail(FToken, "expected ',' or ']' in the set of " + where.Text() + " but found", FToken.Text);
    }
    Advance();
    Apply(value, [&] { prop.SetOrdinal(target, bits); });
  }

  void SetString(TObject& target, const TPropInfo& prop, const TWhere& where) {
    const TToken value = FToken;
    // TakeString moves past the string and any joined pieces, so no Advance is needed here.
    const std::string bytes = TakeString(where);
    Apply(value, [&] { prop.SetString(target, String(bytes)); });
  }

  // The string names a bitmap resource of the loaded modules.
  void SetBitmap(TObject& target, const TPropInfo& prop, const TWhere& where) {
    const TToken value = FToken;
    const std::string name = TakeString(where);
    // Loads into the bitmap the property already has instead of replacing it. The cast is
    // unchecked: the getter of a property of kind Bitmap must return a TBitmap.
    Apply(value, [&] { static_cast<TBitmap*>(prop.GetObject(target))->LoadFromResourceName(name); });
  }

  // A handler of the root's class whose parameters are the event's.
  void SetEvent(TObject& target, const TPropInfo& prop, const TWhere& where) {
    const TToken value = FToken;
    if (value.Kind != TToken::TKind::Ident) Fail(value, where.Text() + " takes a handler name, not", value.Text);
    // Handlers belong to the root even when the event is that of a nested child or of a part
    // object.
    const TMethodInfo* method = FRoot->ClassType().FindMethod(value.Text);
    if (method == nullptr) Fail(value, "unknown handler of " + std::string(FRoot->ClassName()) + ":", value.Text);
    // Must be compared before binding, since the event will call the handler with its own
    // parameters.
    if (method->Signature != prop.EventSignature)
      Fail(value, "handler '" + value.Text + "' takes " + std::string(EventSignatureName(method->Signature)) +
                      " but " + where.Text() + " needs " + std::string(EventSignatureName(prop.EventSignature)),
           "");
    Advance();
    Apply(value, [&] { prop.SetEvent(target, method->Bind(*FRoot)); });
  }

  // Every property is set, and every nested object fetched, through here: whatever a setter
  // or getter throws becomes a read error at that place in the text.
  template <class F>
  void Apply(const TToken& at, F&& set) {
    // A read error already carries its place and passes unchanged; wrapping it would put a second
    // resource name and position in front.
    try {
      set();
    } catch (const EReadError&) {
      throw;
    } catch (const std::exception& e) {
      Fail(at, e.what(), "");
    }
  }

  // The first match in table order wins. value is left untouched when nothing matches.
  static bool LookUp(std::span<const TIdent> idents, std::string_view name, std::int64_t& value) {
    for (const TIdent& i : idents)
      if (SameText(i.Name, name)) {
        value = i.Value;
        return true;
      }
    return false;
  }

  // A string, or several joined by '+'.
  std::string TakeString(const TWhere& where) {
    // Blanks and line ends between tokens are skipped, so '+' lets a long string go on over
    // several lines although one quoted piece cannot.
    if (FToken.Kind != TToken::TKind::String) Fail(FToken, where.Text() + " takes a string, not", FToken.Text);
    std::string bytes = FToken.Bytes;
    Advance();
    while (AtSymbol("+")) {
      Advance();
      if (FToken.Kind != TToken::TKind::String) Fail(FToken, "expected a string after '+' but found", FToken.Text);
      bytes += FToken.Bytes;
      Advance();
    }
    return bytes;
  }

  // -- Tokens ------------------------------------------------------------------------------

  void ExpectIdent(std::string_view word) {
    if (FToken.Kind != TToken::TKind::Ident || !SameText(FToken.Text, word))
      Fail(FToken, "expected '" + std::string(word) + "' but found", FToken.Text);
    Advance();
  }

  TToken TakeIdent(std::string_view what) {
    if (FToken.Kind != TToken::TKind::Ident) Fail(FToken, "expected " + std::string(what) + " but found", FToken.Text);
    // Copied first, because Advance replaces FToken.
    TToken t = FToken;
    Advance();
    return t;
  }

  bool AtSymbol(std::string_view symbol) const {
    return FToken.Kind == TToken::TKind::Symbol && FToken.Text == symbol;
  }

  void ExpectSymbol(std::string_view symbol) {
    if (!AtSymbol(symbol))
      Fail(FToken, "expected '" + std::string(symbol) + "' but found", FToken.Text);
    Advance();
  }

  // Writes RESOURCE:line:column: message, then the token in quotes. With an empty token at the end
  // of the text, a message that starts with "expected" is completed instead, as in: expected '='
  // but found the end of the text.
  [[noreturn]] void Fail(const TToken& at, const std::string& message, const std::string& token) const {
    std::string text = std::string(FResource) + ":" + std::to_string(at.Line) + ":" + std::to_string(at.Column) + ": " + message;
    if (!token.empty() && token[0] == '\'')
      text += " " + token;  // a string token shows its own quotes
    else if (!token.empty())
      text += " '" + token + "'";
    else if (at.Kind == TToken::TKind::End && message.rfind("expected", 0) == 0)
      text += " the end of the text";
    throw EReadError(text);
  }

  // Gives a zero character past the end, so looking ahead needs no length check. AtEnd tells that
  // apart from a zero byte in the text.
  char Peek(std::size_t ahead = 0) const {
    return FPos + ahead < FText.size() ? FText[FPos + ahead] : '\0';
  }
  bool AtEnd() const { return FPos >= FText.size(); }
  // Columns count characters, not bytes, so a position after accented text is where a
  // person sees it: each step past a byte that starts a character moves one column.
  void Step() {
    // There must be a character at FPos. Callers make sure with AtEnd or with a Peek that matched.
    const char c = FText[FPos];
    if (c == '\n') {
      ++FLine;
      FColumn = 1;
    } else if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) {
      ++FColumn;
    }
    ++FPos;
  }
  int Column() const { return FColumn; }

  // Reads the next token into FToken, past blanks and comments; at the end of the text it is
  // an End token at the position after the last character.
  void Advance() {
    // The first character decides the kind of token. A '-' starts a number only before a digit or
    // '$'; elsewhere it ends up in ReadSymbol as an unexpected character.
    SkipBlanks();
    TToken t;
    t.Line = FLine;
    t.Column = Column();
    if (!AtEnd()) {
      const char c = Peek();
      if (IsAlpha(c))
        ReadIdent(t);
      else if (IsDigit(c) || c == '$' || (c == '-' && (IsDigit(Peek(1)) || Peek(1) == '$')))
        ReadNumber(t);
      else if (c == '\'' || c == '#')
        ReadStringToken(t);
      else
        ReadSymbol(t);
    }
    // Stored last, so while a token is being read FToken still holds the previous one.
    FToken = t;
  }

  // Blanks and // comments.
  void SkipBlanks() {
    // Loops because more blanks or another comment may follow a comment. The line end is left for
    // the blank-skipping loop, where Step counts the line.
    for (;;) {
      while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\r' || Peek() == '\n')) Step();
      if (Peek() == '/' && Peek(1) == '/') {
        while (!AtEnd() && Peek() != '\n') Step();
        continue;
      }
      break;
    }
  }

  static bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
  static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

  void ReadIdent(TToken& t) {
    const std::size_t start = FPos;
    while (!AtEnd() && (IsAlpha(Peek()) || IsDigit(Peek()))) Step();
    t.Kind = TToken::TKind::Ident;
    t.Text = std::string(FText.substr(start, FPos - start));
  }

  // Decimal or $hexadecimal, negative after a '-'. Letters and digits that follow belong to
  // the token, so that 12px is one bad number rather than a number and a name.
  void ReadNumber(TToken& t) {
    // For -$1F the sign and the '$' are taken off, 1F is read as 31, and Number becomes -31.
    const std::size_t start = FPos;
    if (Peek() == '-') Step();
    const bool hex = Peek() == '$';
    if (hex) Step();
    while (!AtEnd() && (IsAlpha(Peek()) || IsDigit(Peek()))) Step();
    t.Kind = TToken::TKind::Integer;
    t.Text = std::string(FText.substr(start, FPos - start));
    std::string_view digits = t.Text;
    const bool negative = digits[0] == '-';
    if (negative) digits.remove_prefix(1);
    if (hex) digits.remove_prefix(1);
    std::uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n, hex ? 16 : 10);
    // from_chars stops at the first character that is no digit, so 12px ends early and is refused,
    // as are a lone '$' and a value too large for 64 bits. The limit on n keeps both the
    // conversion and the negation within range.
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
        n > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      Fail(t, "bad number", t.Text);
    t.Number = negative ? -static_cast<std::int64_t>(n) : static_cast<std::int64_t>(n);
  }

  // One of the punctuation marks, or else the error for whatever character (UTF-8 sequence)
  // stands there.
  void ReadSymbol(TToken& t) {
    const char c = Peek();
    t.Kind = TToken::TKind::Symbol;
    if (c == '=' || c == ':' || c == '[' || c == ']' || c == ',' || c == '.' || c == '+') {
      Step();
      t.Text = std::string(1, c);
      return;
    }
    // FPos stays where it is; pos only measures how many bytes the message has to show.
    std::size_t pos = FPos;
    (void)Win::DecodeUtf8(FText, pos);
    t.Text = std::string(FText.substr(FPos, pos - FPos));
    Fail(t, "unexpected character", t.Text);
  }

  static std::size_t CountChars(std::string_view utf8) {
    std::size_t n = 0;
    // Uses the same rule as Step, so the two agree on columns: bytes of the form 10xxxxxx continue
    // a character. "ação" has 6 bytes and counts as 4.
    for (char c : utf8)
      if ((static_cast<std::uint8_t>(c) & 0xC0) != 0x80) ++n;
    return n;
  }

  // 'quoted' and #code pieces written back to back: 'Observa' #231 #227 'o'. Messages quote a
  // long string by its start only.
  void ReadStringToken(TToken& t) {
    const std::size_t start = FPos;
    t.Kind = TToken::TKind::String;
    // The token ends at the first character that opens no piece, a blank included.
    for (;;) {
      if (Peek() == '\'')
        ReadQuotedPiece(t);
      else if (Peek() == '#')
        ReadCodePiece(t);
      else
        break;
    }
    t.Text = std::string(FText.substr(start, FPos - start));
    // Shortens only the text for messages, to 37 bytes and three dots; Bytes keeps the whole
    // string.
    if (t.Text.size() > 40) t.Text = t.Text.substr(0, 37) + "...";
  }

  // 'text', '' for a quote inside, converted to Windows-1252.
  void ReadQuotedPiece(TToken& t) {
    TToken opened = t;  // where the piece's errors point
    opened.Line = FLine, opened.Column = Column();
    Step();
    const std::string utf8 = ReadQuotedText(opened);
    const Win::TUtf8Result r = Win::Utf8ToAnsi(utf8, Win::TUnmappable::Fail);
    if (!r.Ok) {
      // The string's text starts one past the quote; escaped quotes do not hold bad bytes.
      TToken at = opened;
      // With the quote at column 5 and two good characters before the bad one, the column is 5 + 1
      // + 2 = 8.
      at.Column = opened.Column + 1 + static_cast<int>(CountChars(utf8.substr(0, r.BadOffset)));
      if (r.Malformed) Fail(at, "malformed UTF-8 in a string", "");
      Fail(at, Win::DescribeUnmappable(r.BadCodePoint), "");
    }
    t.Bytes += r.Ansi;
  }

  // The UTF-8 text up to the closing quote, which it steps past; a string ends on its line.
  std::string ReadQuotedText(const TToken& opened) {
    std::string utf8;
    for (;;) {
      // Reported at the opening quote, since the place where the line ends says little about which
      // string was left open.
      if (AtEnd() || Peek() == '\n') Fail(opened, "unterminated string", "");
      if (Peek() == '\'') {
        Step();
        // A quote directly after a quote is a literal one, so 'it''s' gives it's. Anything else,
        // the end of the text included, means the string was closed.
        if (Peek() != '\'') return utf8;
        Step();
        utf8 += '\'';
        continue;
      }
      utf8 += Peek();
      Step();
    }
  }

  // #231: one byte by its decimal code.
  void ReadCodePiece(TToken& t) {
    TToken at = t;
    at.Line = FLine, at.Column = Column();
    Step();
    const std::size_t start = FPos;
    while (IsDigit(Peek())) Step();
    const std::string_view digits = FText.substr(start, FPos - start);
    // Starts as an invalid code, so the one check below also catches a '#' without digits and
    // codes of more than three digits, such as #0255. Three digits cannot overflow: #999 is read
    // and then refused.
    unsigned code = 256;
    if (!digits.empty() && digits.size() <= 3) std::from_chars(digits.data(), digits.data() + digits.size(), code);
    if (code > 255) Fail(at, "bad character code", "#" + std::string(digits));
    // Added without conversion, so the code is a Windows-1252 one: 231 is ç.
    t.Bytes += static_cast<char>(code);
  }

  std::string_view FText;
  std::string_view FResource;
  // Counts bytes, while FColumn counts characters; Step moves them together with FLine.
  std::size_t FPos = 0;
  int FLine = 1;
  int FColumn = 1;
  TToken FToken;
  // Null until ReadRoot has checked the class; the methods that read bodies rely on it being set.
  TComponent* FRoot = nullptr;
};

}  // namespace

// The root must exist already, since the text fills it and creates only its children.
void ReadComponentText(TComponent& root, std::string_view text, std::string_view resourceName) {
  TReader(text, resourceName).ReadRoot(root);
}

void ReadComponentResource(TComponent& root, std::string_view resourceName) {
  const auto found = FindResource(resourceName, "RCDATA");
  // A missing resource is a different exception from an error in its text, which is an EReadError.
  if (!found) throw EResNotFound("window resource '" + std::string(resourceName) + "' not found");
  // The bytes are read in place as text; found stays in scope until the reading is done.
  ReadComponentText(root, {reinterpret_cast<const char*>(found->Bytes.data()), found->Bytes.size()}, resourceName);
}

}  // namespace Vcl
