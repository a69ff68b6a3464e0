// Components and window resources: a form read from text gets its fields, properties and
// handlers; the owner tree names and frees its components; every malformed resource fails
// with a message that names the resource, line, column and token.
#include "vcl/Reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vcl/GraphicsObjects.h"
#include "vcl/Resources.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TShape.h"

namespace {

using namespace Vcl;

// A form class as a module declares one: fields for its components, published handlers.
class TTestForm : public TForm {
  // Declares StaticClass, which is defined after the class and holds the tables the reader looks
  // names up in.
  VCL_CLASS(TTestForm)

 public:
  // Reads nothing: a form built this way has null component fields until a test calls one of the
  // reader's functions on it.
  explicit TTestForm(TComponent* owner) : TForm(owner) {}

  // Reads the TTESTFORM window resource and runs OnCreate, as a form class's constructor does.
  static std::unique_ptr<TTestForm> FromResource() {
    auto form = std::make_unique<TTestForm>(nullptr);
    // Runs on the finished object. The null initialisers of lblName and shpBox are done by then
    // and cannot overwrite the pointers the reader stores.
    form->InitInheritedComponent();
    return form;
  }

  // Filled by the reader through the VCL_FIELD entry of the same name. The form owns the
  // component, so it must not be deleted through this pointer as a second owner.
  TLabel* lblName = nullptr;
  TShape* shpBox = nullptr;

  // One log for all the handlers, so a test can check the order of calls across different events.
  std::vector<std::string> Log;
  bool ComponentsBoundAtCreate = false;

  // Compares the sender with the field, so the log also shows that the event came from the bound
  // label.
  void LabelClick(TObject* sender) { Log.push_back(sender == lblName ? "click lblName" : "click ?"); }
  void FormKeyPress(TObject* sender, char& key) {
    // Without the cast a signed char holding 0xE7 would be logged as -25 instead of 231.
    Log.push_back("press " + std::to_string(static_cast<unsigned char>(key)));
  }
  void FormKeyDown(TObject* sender, std::uint16_t& key, TShiftState shift) {
    Log.push_back("down " + std::to_string(key));
  }
  void FormClose(TObject* sender, TCloseAction& action) { Log.push_back("close"); }
  void FormCreate(TObject* sender) {
    // The check is made inside the handler and its result kept: a test looking at the fields
    // afterwards could not tell whether they were bound before OnCreate or after it.
    ComponentsBoundAtCreate = lblName != nullptr && shpBox != nullptr && lblName->Caption() == "Nome";
    Log.push_back("create");
  }
};

// Only what is listed here can be found by name from a resource: a component whose field is
// missing gives "unknown field", and a handler that is missing gives "unknown handler". A field or
// handler added to the class needs its entry here too. The link to TForm's class information makes
// this class its descendant.
const TClassInfo& TTestForm::StaticClass() {
  static const TClassInfo info{
      "TTestForm",
      &TForm::StaticClass(),
      nullptr,
      {},
      {VCL_FIELD(TTestForm, lblName), VCL_FIELD(TTestForm, shpBox)},
      {VCL_METHOD(TTestForm, LabelClick), VCL_METHOD(TTestForm, FormKeyPress),
       VCL_METHOD(TTestForm, FormKeyDown), VCL_METHOD(TTestForm, FormClose),
       VCL_METHOD(TTestForm, FormCreate)},
  };
  return info;
}

// Exercises the kinds of value the reader knows: negative numbers, names of enums and colours, a
// set, a colour given as a number, dotted parts of an object property, handler names, and a string
// mixing a doubled quote, a character code and UTF-8. shpBox gets no bounds, so its size must come
// from its alignment.
constexpr char kTestForm[] = R"(// A form with one label and one shape.
object frmTest: TTestForm
  Left = -20
  Top = 10
  BorderStyle = bsNone
  Caption = 'It''s '#231'a: ação'
  ClientWidth = 400
  ClientHeight = 300
  Color = clGray
  Tag = -7
  OnKeyPress = FormKeyPress
  OnKeyDown = FormKeyDown
  OnClose = FormClose
  OnCreate = FormCreate
  object lblName: TLabel
    Left = 8
    Top = 12
    Width = 120
    AutoSize = False
    Caption = 'Nome'
    Font.Height = -16
    Font.Style = [fsBold]
    Font.Color = clNavy
    OnClick = LabelClick
  end
  object shpBox: TShape
    Align = alClient
    Pen.Color = 2907084
    Pen.Style = psClear
    Brush.Color = clNavy
    Shape = stRoundRect
  end
end
)";

// The resource the form class finds by its upper-cased name, as a package embeds it.
const TResourceEntry kResources[] = {
    {"TTESTFORM", "RCDATA", reinterpret_cast<const std::uint8_t*>(kTestForm), sizeof kTestForm - 1},
};
// Registers during static initialisation, so the resource can be found before the first test runs.
// It must stay below kResources, because objects in one source file are initialised in the order
// they are defined. The entry's size leaves out the literal's terminating zero, which is not part
// of the text.
const TResourceRegistration kRegistration("vcl_reader_test", kResources);

// -- A form read from its resource -------------------------------------------------------

class TReadFormTest : public testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test, so every test gets a form freshly read
  // from the resource and may change it freely.
  std::unique_ptr<TTestForm> FForm = TTestForm::FromResource();
};

TEST_F(TReadFormTest, FieldsHoldTheCreatedComponents) {
  TTestForm& form = *FForm;
  ASSERT_NE(form.lblName, nullptr);
  ASSERT_NE(form.shpBox, nullptr);
  EXPECT_EQ(form.Name(), "frmTest");
  EXPECT_EQ(form.lblName->Name(), "lblName");
  // Owner and parent are separate relations: the owner frees and names the component, the parent
  // shows it. The reader sets both to the form here.
  EXPECT_EQ(form.lblName->Owner(), &form);
  EXPECT_EQ(form.lblName->Parent(), &form);
  // Counts what the form owns, while ControlCount counts what it shows. Both are 2 because each
  // child is a control placed directly on the form.
  EXPECT_EQ(form.ComponentCount(), 2);
  ASSERT_EQ(form.ControlCount(), 2);
  EXPECT_EQ(form.Controls(0), form.lblName);  // creation order is painting order
  EXPECT_EQ(form.Controls(1), form.shpBox);
}

TEST_F(TReadFormTest, PropertiesAreSet) {
  TTestForm& form = *FForm;
  EXPECT_EQ(form.Left(), -20);
  EXPECT_EQ(form.Top(), 10);
  EXPECT_EQ(form.Tag(), -7);
  EXPECT_EQ(form.ClientWidth(), 400);
  EXPECT_EQ(form.ClientHeight(), 300);
  EXPECT_EQ(form.BorderStyle(), TFormBorderStyle::bsNone);
  EXPECT_EQ(form.Color(), clGray);
  // The literal is split after \xE7 because the letter a is a hex digit and would otherwise be
  // taken into the escape.
  EXPECT_EQ(form.Caption(), "It's \xE7" "a: a\xE7\xE3o");  // '' #231 and UTF-8 all become 1252

  const TLabel& label = *form.lblName;
  EXPECT_EQ(label.Left(), 8);
  EXPECT_EQ(label.Top(), 12);
  EXPECT_EQ(label.Width(), 120);
  EXPECT_FALSE(label.AutoSize());
  EXPECT_EQ(label.Caption(), "Nome");
  EXPECT_EQ(label.Font().Height(), -16);
  EXPECT_EQ(label.Font().Style(), fsBold);
  EXPECT_EQ(label.Font().Color(), clNavy);
  EXPECT_FALSE(label.ParentFont());  // a font part set in the resource detaches it

  TShape& shape = *form.shpBox;
  // The resource gives this colour as a plain decimal number, so it must come through unchanged
  // without a colour name.
  EXPECT_EQ(shape.Pen().Color(), 2907084);
  EXPECT_EQ(shape.Pen().Style(), TPenStyle::psClear);
  EXPECT_EQ(shape.Brush().Color(), clNavy);
  EXPECT_EQ(shape.Shape(), TShapeType::stRoundRect);
}

TEST_F(TReadFormTest, AlignClientFillsTheFormAndFollowsIt) {
  TTestForm& form = *FForm;
  // The 400 by 300 comes from the form's ClientWidth and ClientHeight.
  EXPECT_EQ(form.shpBox->BoundsRect(), (TRect{0, 0, 400, 300}));
  // Each setter has to realign the children by itself, as nothing else is called before the bounds
  // are compared.
  form.SetClientWidth(500);
  form.SetClientHeight(200);
  EXPECT_EQ(form.shpBox->BoundsRect(), (TRect{0, 0, 500, 200}));
}

TEST_F(TReadFormTest, OnCreateRunsOnceAfterTheComponentsAreBound) {
  // Comparing the whole log, not just searching it, also shows that the handler did not run twice.
  EXPECT_EQ(FForm->Log, std::vector<std::string>{"create"});
  EXPECT_TRUE(FForm->ComponentsBoundAtCreate);
}

TEST_F(TReadFormTest, WindowMessagesReachTheBoundHandlers) {
  TTestForm& form = *FForm;
  // Drops the "create" entry that reading the form has left.
  form.Log.clear();
  const Win::HWND h = form.Handle();
  // SendMessageA returns only when the message has been handled, so the log can be read afterwards
  // without running a message loop.
  Win::SendMessageA(h, Win::WM_CHAR, 'a', 1);
  Win::SendMessageA(h, Win::WM_CHAR, 0xE7, 1);  // ç arrives as its byte, not sign-extended
  // Arrives as "down 13", and VK_F1 as "down 112". A key-down message makes no "press" entry of
  // its own: those come from WM_CHAR.
  Win::SendMessageA(h, Win::WM_KEYDOWN, Win::VK_RETURN, 1);
  Win::SendMessageA(h, Win::WM_KEYDOWN, Win::VK_F1, 1);
  // Only OnClose is checked here; the form and its label are still there for the click that
  // follows.
  Win::SendMessageA(h, Win::WM_CLOSE, 0, 0);
  form.lblName->Click();
  EXPECT_EQ(form.Log, (std::vector<std::string>{"press 97", "press 231", "down 13", "down 112", "close",
                                                "click lblName"}));
}

TEST_F(TReadFormTest, FindComponentIgnoresCase) {
  TTestForm& form = *FForm;
  EXPECT_EQ(form.FindComponent("lblName"), form.lblName);
  EXPECT_EQ(form.FindComponent("LBLNAME"), form.lblName);
  EXPECT_EQ(form.FindComponent("shpbox"), form.shpBox);
  // A leading part of a name is no match: the whole name has to agree, apart from case.
  EXPECT_EQ(form.FindComponent("lblNam"), nullptr);
  EXPECT_EQ(form.FindComponent(""), nullptr);
}

TEST(ReaderTest, ReadsTheSameTextDirectly) {
  TTestForm form(nullptr);
  // The last argument is the name that error messages start with; the text itself comes from the
  // second, so no resource is looked up.
  ReadComponentText(form, kTestForm, "TTESTFORM");
  ASSERT_NE(form.lblName, nullptr);
  EXPECT_EQ(form.lblName->Caption(), "Nome");
  EXPECT_TRUE(form.Log.empty());  // OnCreate is the form class's business, not the reader's
}

// The largest numbers a resource may hold still give a control whose edges can be computed.
TEST(ReaderTest, ExtremeBoundsGiveEdgesThatAddUp) {
  TTestForm form(nullptr);
  // $7FFFFFFF is 2147483647, the largest 32-bit int. Adding the width of 2147483647 would give
  // 4294967294, which wraps round in 32 bits and would put the right edge left of the left one.
  ReadComponentText(form, R"(object frmTest: TTestForm
  object lblName: TLabel
    Left = $7FFFFFFF
    Top = -2147483648
    Width = 2147483647
    Height = 65
    AutoSize = False
  end
end
)", "TTESTFORM");
  ASSERT_NE(form.lblName, nullptr);
  const TRect r = form.lblName->BoundsRect();
  // The bounds may be limited on the way in, so the test asks only that the control stays far
  // outside and its edges keep their order, not for an exact limit.
  EXPECT_GT(r.Left, 1000000);
  EXPECT_LT(r.Top, -1000000);
  EXPECT_GE(r.Right, r.Left);
  // An ordinary height must survive in full even next to an extreme Top.
  EXPECT_EQ(r.Bottom - r.Top, 65);
}

TEST(ReaderTest, MissingResourceIsNamed) {
  TTestForm form(nullptr);
  try {
    ReadComponentResource(form, "TNOSUCHFORM");
    FAIL() << "no exception";
  } catch (const EResNotFound& e) {
    // A missing resource has its own exception type and no line or column, since there is no text
    // to point into.
    EXPECT_STREQ(e.what(), "window resource 'TNOSUCHFORM' not found");
  }
}

// -- The owner tree ------------------------------------------------------------------------

class TCounted : public TComponent {
 public:
  using TComponent::TComponent;
  // Counts destructor runs, so a test can tell that a component was freed without touching its
  // memory.
  ~TCounted() override { ++Destroyed; }
  // Shared by all instances and tests, so each test that reads it sets it to 0 first.
  static inline int Destroyed = 0;
};

TEST(ComponentTest, OwnerDestroysWhatItOwns) {
  TCounted::Destroyed = 0;
  auto* owner = new TCounted(nullptr);
  auto* a = new TCounted(owner);
  new TCounted(owner);
  new TCounted(a);  // owned by a child: freed with it
  // Only direct children count: the component owned by a is not among them.
  EXPECT_EQ(owner->ComponentCount(), 2);
  delete owner;
  // The owner, its two children and the one owned by a make 4. A smaller number would mean a leak.
  EXPECT_EQ(TCounted::Destroyed, 4);
}

TEST(ComponentTest, ComponentFreedFirstLeavesItsOwner) {
  TCounted::Destroyed = 0;
  // Lives on the stack and is destroyed after the last check, taking b with it. The count of 1
  // below is therefore a alone.
  TCounted owner(nullptr);
  auto* a = new TCounted(&owner);
  auto* b = new TCounted(&owner);
  a->SetName("a");
  // The destructor has to take a off its owner's list; otherwise the owner would delete it a
  // second time at the end of the test.
  delete a;
  EXPECT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), b);
  EXPECT_EQ(owner.FindComponent("a"), nullptr);
  EXPECT_EQ(TCounted::Destroyed, 1);
}

TEST(ComponentTest, WeakReferenceReadsNullOnceDestroyed) {
  auto* c = new TComponent(nullptr);
  // Does not keep the component alive: it only learns of its destruction, where a plain pointer
  // would dangle.
  const TWeakRef<TComponent> ref(c);
  EXPECT_EQ(ref.Get(), c);
  delete c;
  EXPECT_EQ(ref.Get(), nullptr);
}

TEST(ComponentTest, NamesAreUniquePerOwnerIgnoringCase) {
  TComponent owner(nullptr);
  auto* first = new TComponent(&owner);
  auto* second = new TComponent(&owner);
  first->SetName("btnOk");
  struct TCase {
    const char* Name;
    const char* Error;  // null: accepted
  };
  // All cases rename the second component while the first keeps "btnOk". The error quotes the name
  // as it was asked for, so BTNOK appears in capitals although the existing one is btnOk. The
  // accepted name comes last and is what the check after the loop expects.
  const TCase cases[] = {
      {"btnOk", "a component named 'btnOk' already exists"},
      {"BTNOK", "a component named 'BTNOK' already exists"},
      {"1btn", "'1btn' is not a valid component name"},
      {"btn Ok", "'btn Ok' is not a valid component name"},
      {"btnCancel", nullptr},
  };
  for (const TCase& c : cases) {
    if (c.Error == nullptr) {
      EXPECT_NO_THROW(second->SetName(c.Name)) << c.Name;
      continue;
    }
    try {
      second->SetName(c.Name);
      // ADD_FAILURE records the failure and goes on, so the remaining cases still run; FAIL would
      // leave the test.
      ADD_FAILURE() << "accepted " << c.Name;
    } catch (const EComponentError& e) {
      EXPECT_STREQ(e.what(), c.Error);
    }
  }
  EXPECT_EQ(second->Name(), "btnCancel");
  // The search for a duplicate must leave out the component being renamed, or it would collide
  // with itself.
  EXPECT_NO_THROW(first->SetName("BtnOK"));  // its own name in another case
  TComponent elsewhere(nullptr);
  // The temporary is destroyed at the end of the statement, before its owner, and takes itself off
  // the owner's list.
  EXPECT_NO_THROW(TComponent(&elsewhere).SetName("btnOk"));  // another owner's namespace
}

// -- Malformed resources -------------------------------------------------------------------

struct TBadResource {
  // Becomes part of the GoogleTest test name, so it must be unique in the table and made of
  // letters and digits.
  const char* Name;
  const char* Text;
  // The complete message, starting with resource name, line and column, both counted from 1.
  const char* Message;
};

// ctest shows the parameter: the case's name reads better than its bytes.
void PrintTo(const TBadResource& c, std::ostream* os) { *os << c.Name; }

// The outer object of every case: lines below it are numbered from 2.
#define FORM "object frmTest: TTestForm\n"
#define LABEL "  object lblName: TLabel\n"

const TBadResource kBadResources[] = {
    {"UnknownClass", FORM "  object lblName: TLabl\n  end\nend\n",
     "TTESTFORM:2:19: unknown class 'TLabl'"},
    {"UnknownProperty", FORM "  Captoin = 'x'\nend\n",
     "TTESTFORM:2:3: unknown property 'Captoin' of TTestForm"},
    {"UnknownNestedProperty", FORM LABEL "    Font.Heigth = 3\n  end\nend\n",
     "TTESTFORM:3:10: unknown property 'Font.Heigth' of TLabel"},
    {"PropertyOfAnotherClass", FORM LABEL "    Glyph = 'X'\n  end\nend\n",
     "TTESTFORM:3:5: unknown property 'Glyph' of TLabel"},
    {"UnknownColour", FORM "  Color = clGrey\nend\n",
     "TTESTFORM:2:11: bad value for property 'Color' of TTestForm: 'clGrey'"},
    {"UnknownEnumValue", FORM "  BorderStyle = bsNon\nend\n",
     "TTESTFORM:2:17: bad value for property 'BorderStyle' of TTestForm: 'bsNon'"},
    {"UnknownSetElement", FORM LABEL "    Font.Style = [fsBold, fsBald]\n  end\nend\n",
     "TTESTFORM:3:27: bad element for property 'Font.Style' of TLabel: 'fsBald'"},
    {"SetWithoutBrackets", FORM "  Font.Style = fsBold\nend\n",
     "TTESTFORM:2:16: property 'Font.Style' of TTestForm takes a set such as [a, b], not 'fsBold'"},
    {"UnclosedSet", FORM "  Font.Style = [fsBold\nend\n",
     "TTESTFORM:3:1: expected ',' or ']' in the set of property 'Font.Style' of TTestForm but found 'end'"},
    {"NotABoolean", FORM LABEL "    AutoSize = Yes\n  end\nend\n",
     "TTESTFORM:3:16: property 'AutoSize' of TLabel takes True or False, not 'Yes'"},
    {"NumberForString", FORM "  Caption = 5\nend\n",
     "TTESTFORM:2:13: property 'Caption' of TTestForm takes a string, not '5'"},
    {"ObjectPropertySetWhole", FORM LABEL "    Font = 3\n  end\nend\n",
     "TTESTFORM:3:5: property 'Font' of TLabel is an object: set its parts, as in Font.Name"},
    {"PartsOfAPlainProperty", FORM "  Left.X = 1\nend\n",
     "TTESTFORM:2:7: property 'Left' of TTestForm has no parts"},
    {"UnknownField", FORM "  object lblOther: TLabel\n  end\nend\n",
     "TTESTFORM:2:10: unknown field of TTestForm: 'lblOther'"},
    {"FieldOfAnotherClass", FORM "  object lblName: TShape\n  end\nend\n",
     "TTESTFORM:2:19: field 'lblName' of TTestForm holds a TLabel, not a 'TShape'"},
    {"DuplicateName", FORM LABEL "  end\n  object LBLNAME: TLabel\n  end\nend\n",
     "TTESTFORM:4:10: a component named 'LBLNAME' already exists"},
    {"UnknownHandler", FORM "  OnKeyPress = FormKeyPres\nend\n",
     "TTESTFORM:2:16: unknown handler of TTestForm: 'FormKeyPres'"},
    {"HandlerWithWrongSignature", FORM "  OnKeyPress = FormKeyDown\nend\n",
     "TTESTFORM:2:16: handler 'FormKeyDown' takes (Sender, Key, Shift) but property 'OnKeyPress' of "
     "TTestForm needs (Sender, Key)"},
    {"KeyHandlerForClick", FORM LABEL "    OnClick = FormKeyPress\n  end\nend\n",
     "TTESTFORM:3:15: handler 'FormKeyPress' takes (Sender, Key) but property 'OnClick' of TLabel "
     "needs (Sender)"},
    {"ClickHandlerForClose", FORM "  OnClose = FormCreate\nend\n",
     "TTESTFORM:2:13: handler 'FormCreate' takes (Sender) but property 'OnClose' of TTestForm "
     "needs (Sender, Action)"},
    // A setter that raises is reported at the value it was given.
    {"SetterRaises", FORM "  Name = 'not a name'\nend\n",
     "TTESTFORM:2:10: 'not a name' is not a valid component name"},
    {"SetterOfAChildRaises", FORM LABEL "  end\n  object shpBox: TShape\n    Name = 'LBLNAME'\n  end\nend\n",
     "TTESTFORM:5:12: a component named 'LBLNAME' already exists"},
    {"BadNumber", FORM "  Left = 12x\nend\n", "TTESTFORM:2:10: bad number '12x'"},
    {"BadHexNumber", FORM "  Left = $1G\nend\n", "TTESTFORM:2:10: bad number '$1G'"},
    {"NumberOutOfRange", FORM "  Left = 99999999999\nend\n",
     "TTESTFORM:2:10: number out of range for property 'Left' of TTestForm: '99999999999'"},
    {"UnexpectedCharacter", FORM "  Left = @\nend\n", "TTESTFORM:2:10: unexpected character '@'"},
    {"MissingEquals", FORM "  Left 5\nend\n", "TTESTFORM:2:8: expected '=' but found '5'"},
    {"UnterminatedString", FORM "  Caption = 'abc\nend\n", "TTESTFORM:2:13: unterminated string"},
    {"BadCharacterCode", FORM "  Caption = 'a'#300\nend\n", "TTESTFORM:2:16: bad character code '#300'"},
    {"NothingAfterPlus", FORM "  Caption = 'a' +\nend\n",
     "TTESTFORM:3:1: expected a string after '+' but found 'end'"},
    {"UnclosedChild", FORM LABEL "    Left = 1\n",
     "TTESTFORM:4:1: unclosed object 'lblName' (opened at 2:3)"},
    {"UnclosedRoot", FORM "  Left = 1\n", "TTESTFORM:3:1: unclosed object 'frmTest' (opened at 1:1)"},
    {"EmptyText", "", "TTESTFORM:1:1: expected 'object' but found the end of the text"},
    {"MissingColon", "object frmTest TTestForm\nend\n", "TTESTFORM:1:16: expected ':' but found 'TTestForm'"},
    {"WrongRootClass", "object frmTest: TForm\nend\n", "TTESTFORM:1:17: the resource describes TForm, not TTestForm"},
    {"TextAfterTheRoot", FORM "end\nextra\n", "TTESTFORM:3:1: text after the end of the root object 'extra'"},
    {"ControlInsideANonContainer", FORM LABEL "    object shpBox: TShape\n    end\n  end\nend\n",
     "TTESTFORM:3:12: TLabel cannot hold the control 'shpBox'"},
};

#undef LABEL
#undef FORM

// Needs no members: it only gives the parameterised suite its name and parameter type.
class TBadResourceTest : public testing::TestWithParam<TBadResource> {};

TEST_P(TBadResourceTest, FailsNamingThePlace) {
  // A failed read may leave components already created. The form owns them and frees them when it
  // goes out of scope.
  TTestForm form(nullptr);
  try {
    // Only EReadError is caught below, so an error raised by a property setter, such as a bad
    // component name, must also arrive as one with the place put in front.
    ReadComponentText(form, GetParam().Text, "TTESTFORM");
    FAIL() << "read without complaint";
  } catch (const EReadError& e) {
    // The whole text is compared, so a change of wording in the reader needs the table changed as
    // well.
    EXPECT_STREQ(e.what(), GetParam().Message);
  }
}

// The function at the end names each instance after its case, so a failure shows UnknownClass and
// the like in place of an index.
INSTANTIATE_TEST_SUITE_P(Reader, TBadResourceTest, testing::ValuesIn(kBadResources),
                         [](const testing::TestParamInfo<TBadResource>& info) { return info.param.Name; });

// A string whose bytes cannot be Windows-1252 is refused at the character, which is named;
// columns count characters, so text after accented letters is placed where a person sees it.
TEST(ReaderTest, StringWithoutWindows1252BytesIsRefusedAtTheCharacter) {
  struct TCase {
    const char* Text;
    const char* Message;
  };
  // The opening quote is in column 13, so in the first case a is 14 and the refused character 15.
  // In the last case the two accented letters take two bytes each but one column each: Foo is in
  // column 19, where counting bytes would give 21. The lone \xC3 is malformed because the quote
  // after it cannot continue a UTF-8 sequence.
  const TCase cases[] = {
      {"object frmTest: TTestForm\n  Caption = 'a\xC4\x81'\nend\n",
       "TTESTFORM:2:15: the character '\xC4\x81' (U+0101) has no Windows-1252 byte"},
      {"object frmTest: TTestForm\n  Caption = '\xC3\xA7\xF0\x9F\x98\x80'\nend\n",
       "TTESTFORM:2:15: the character '\xF0\x9F\x98\x80' (U+1F600) has no Windows-1252 byte"},
      {"object frmTest: TTestForm\n  Caption = 'a\xC3'\nend\n", "TTESTFORM:2:15: malformed UTF-8 in a string"},
      {"object frmTest: TTestForm\n  Caption = '\xC3\xA7\xC3\xA3o' Foo = 1\nend\n",
       "TTESTFORM:2:19: unknown property 'Foo' of TTestForm"},
  };
  for (const TCase& c : cases) {
    // A new form for each case, so nothing set or created before one error can affect the next
    // read.
    TTestForm form(nullptr);
    try {
      ReadComponentText(form, c.Text, "TTESTFORM");
      ADD_FAILURE() << "read without complaint: " << c.Text;
    } catch (const EReadError& e) {
      EXPECT_STREQ(e.what(), c.Message);
    }
  }
}

}  // namespace
