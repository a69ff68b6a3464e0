// EditaTexto from call to result, with queued headless input: the globals, the cursor, the
// window's life and the faults a host must be safe from.
#include "support/EditorHarness.h"
#include "win/Application.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::boCriado;
using Cli_Lum00731::EditaTexto;
using Cli_Lum00731::frmEdiTexto;

class LifecycleTest : public TEditorTest {};

TEST_F(LifecycleTest, ConfirmReturnsExistingTextWithTypedTextAppended) {
  ThenClick("sbtq");
  ThenClick("sbtq");
  ThenChars("a b");
  ThenClick("sbtEnter");
  EXPECT_EQ(EditaTexto("Title", "abc", 0, 0, 0), "abcQqa b");
  ExpectNoDialog();
}

TEST_F(LifecycleTest, EscapeAndExitKeyReturnTheExistingTextUnchanged) {
  ThenChars("xyz");
  ThenKey(27);
  EXPECT_EQ(EditaTexto("", "abc", 1, 2, 3), "abc");
  ThenChars("xyz");
  ThenClick("sbtSair");
  EXPECT_EQ(EditaTexto("", "abc", 0, 0, 0), "abc");
  ExpectNoDialog();
}

TEST_F(LifecycleTest, SystemCloseReturnsTheEmptyString) {
  ThenChars("xyz");
  ThenClose();
  EXPECT_EQ(EditaTexto("", "abc", 0, 0, 0), "");
  ExpectNoDialog();
  EXPECT_EQ(Backend().RanDry(), 0);
}

TEST_F(LifecycleTest, GlobalsAndCursorDuringTheDialog) {
  ExpectNoDialog();
  bool checked = false;
  Then([&](Win::THeadlessBackend& b) {
    ASSERT_NE(frmEdiTexto, nullptr);
    EXPECT_TRUE(boCriado);
    EXPECT_EQ(Screen->ActiveForm(), frmEdiTexto);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    EXPECT_EQ(b.Cursor(), Win::TCursorShape::Wait);
    // Shown centred on the screen at its size, with the title line as its title.
    const Win::TWindowRequest* request = b.Request(frmEdiTexto->Handle());
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->Width, 751);
    EXPECT_EQ(request->Height, 458);
    EXPECT_EQ(request->Left, (1280 - 751) / 2);
    EXPECT_EQ(request->Top, (800 - 458) / 2);
    EXPECT_EQ(request->TitleUtf8, "Observação");
    // Borderless, as its window resource says, and known by the program's name and the dialog's
    // class.
    EXPECT_TRUE(request->Borderless);
    EXPECT_EQ(request->InstanceName, Win::ApplicationName());
    EXPECT_EQ(request->ClassName, "edita");
    EXPECT_EQ(frmEdiTexto->lblTitulo->Caption(), "Observa\xE7\xE3o");
    EXPECT_EQ(frmEdiTexto->lblTextoOrig->Caption(), "abc");
    EXPECT_FALSE(frmEdiTexto->lblTextoOrig->Enabled());
    // The first frame is on the screen before any input.
    EXPECT_GE(b.PresentCount(frmEdiTexto->Handle()), 1);
    checked = true;
    b.PushKey(13);
  });
  EXPECT_EQ(EditaTexto("Observa\xE7\xE3o", "abc", 0, 0, 0), "abc");
  EXPECT_TRUE(checked);
  ExpectNoDialog();
}

// A window whose pixels the display lost presents a whole frame again; otherwise only what
// changed is presented.
TEST_F(LifecycleTest, LostPixelsArePresentedWholeChangesAlone) {
  Win::HWND shown = Win::NullWindow;
  ThenChars("ab");  // the second letter changes the edit line alone
  Then([&](Win::THeadlessBackend& b) {
    shown = frmEdiTexto->Handle();
    EXPECT_LT(b.LastDirtyArea(shown), 751 * 458 / 4);
    b.Push({Win::TInputEvent::TKind::Expose});
  });
  Then([&](Win::THeadlessBackend& b) {
    EXPECT_EQ(b.LastDirtyArea(shown), 751 * 458);
    b.PushKey(27);
  });
  EditaTexto("", "", 0, 0, 0);
}

TEST_F(LifecycleTest, TitleEmptyOrBlankKeepsTheDefault) {
  for (const char* title : {"", "   "}) {
    Then([](Win::THeadlessBackend& b) {
      EXPECT_EQ(frmEdiTexto->lblTitulo->Caption(), "Editor de texto");
      b.PushKey(27);
    });
    EditaTexto(title, "", 0, 0, 0);
  }
}

TEST_F(LifecycleTest, TwoCallsInARowEachStartFresh) {
  ThenClick("sbtCapsLock");
  ThenChars("ab");
  ThenClick("sbtEnter");
  EXPECT_EQ(EditaTexto("", "", 0, 0, 0), "AB");
  Then([](Win::THeadlessBackend& b) {
    EXPECT_FALSE(frmEdiTexto->boCapsLock);
    EXPECT_TRUE(frmEdiTexto->boShift);
    EXPECT_EQ(frmEdiTexto->lblTexto->Caption(), "");
    EXPECT_EQ(frmEdiTexto->sbta->Caption(), "A");
  });
  ThenChars("ab");
  ThenKey(13);
  EXPECT_EQ(EditaTexto("", "", 0, 0, 0), "Ab");
  ExpectNoDialog();
}

TEST_F(LifecycleTest, ExistingTextBytesComeBackUnchanged) {
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  const String existing(all);
  ThenKey(27);
  EXPECT_EQ(EditaTexto("", existing, 0, 0, 0), existing);
  ThenChars("z");
  ThenKey(13);
  EXPECT_EQ(EditaTexto("", existing, 0, 0, 0), existing + "Z");
}

// A dialog that ends by an exception leaves nothing behind: the window destroyed, boCriado
// cleared and the cursor given back, so the next call works.
TEST_F(LifecycleTest, ExceptionInsideTheDialogResetsEverything) {
  ThenChars("ab");
  Then([](Win::THeadlessBackend&) { throw EInvalidOperation("host failure inside the loop"); });
  EXPECT_THROW(EditaTexto("", "abc", 0, 0, 0), EInvalidOperation);
  ExpectNoDialog();
  ThenChars("c");
  ThenKey(13);
  EXPECT_EQ(EditaTexto("", "abc", 0, 0, 0), "abcC");
}

TEST_F(LifecycleTest, ExceptionFromAKeyHandlerReachesTheHost) {
  Then([](Win::THeadlessBackend& b) {
    frmEdiTexto->sbtq->OnClick = [](TObject*) { throw EConvertError("key handler failed"); };
    const Win::TPoint q = TestPoints::CentreOf(*frmEdiTexto->sbtq);
    b.PushPointerClick(q.X, q.Y);
  });
  EXPECT_THROW(EditaTexto("", "", 0, 0, 0), EConvertError);
  ExpectNoDialog();
}

TEST_F(LifecycleTest, WindowThatCannotBeBuiltFailsCleanly) {
  // Without the key class the window resource cannot be read.
  const TClassInfo* keyClass = FindClass("TBlendedBitBtn");
  ASSERT_NE(keyClass, nullptr);
  UnregisterClass(*keyClass);
  try {
    EditaTexto("", "abc", 0, 0, 0);
    ADD_FAILURE() << "no exception";
  } catch (const EReadError& e) {
    EXPECT_NE(std::string(e.what()).find("TFRMEDITEXTO:"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("unknown class 'TBlendedBitBtn'"), std::string::npos) << e.what();
  }
  RegisterClass(*keyClass);
  ExpectNoDialog();
  ThenKey(27);
  EXPECT_EQ(EditaTexto("", "abc", 0, 0, 0), "abc");
}

// Host code running inside the modal loop (a timer, say) calls EditaTexto again: the open
// dialog is left alone and the inner call returns its own text at once.
TEST_F(LifecycleTest, ReentrantCallLeavesTheOpenDialogAlone) {
  ThenChars("ab");
  Then([](Win::THeadlessBackend& b) {
    TfrmEdiTexto* outer = frmEdiTexto;
    EXPECT_EQ(EditaTexto("inner", "inner text", 0, 0, 0), "inner text");
    EXPECT_EQ(frmEdiTexto, outer);
    EXPECT_TRUE(boCriado);
    EXPECT_EQ(Screen->Cursor(), crHourGlass);
    b.PushKey(13);
  });
  EXPECT_EQ(EditaTexto("", "x", 0, 0, 0), "xAb");
  ExpectNoDialog();
}

TEST_F(LifecycleTest, WindowDestroyedInsideItsOwnHandler) {
  Then([](Win::THeadlessBackend& b) {
    frmEdiTexto->sbtq->OnClick = [](TObject*) { delete frmEdiTexto; };
    const Win::TPoint q = TestPoints::CentreOf(*frmEdiTexto->sbtq);
    b.PushPointerClick(q.X, q.Y);
    b.PushChar('x');  // arrives for a window that no longer exists: dropped
  });
  EXPECT_EQ(EditaTexto("", "abc", 0, 0, 0), "");
  ExpectNoDialog();
}

// The created flag set with no window behind it (a host that set it, a call cut short) still
// gets a window made and prepared, rather than a null one shown.
TEST_F(LifecycleTest, CreatedFlagWithoutAWindowStillMakesOne) {
  boCriado = true;
  ASSERT_EQ(frmEdiTexto, nullptr);
  ThenChars("ok");
  ThenKey(13);
  EXPECT_EQ(EditaTexto("", "abc ", 0, 0, 0), "abc Ok");
  ExpectNoDialog();
}

TEST_F(LifecycleTest, UnderscoreKeyTypesUnderscore) {
  ThenClick("sbt_");
  ThenChars("_");
  ThenKey(13);
  EXPECT_EQ(EditaTexto("", "", 0, 0, 0), "__");
}

}  // namespace
}  // namespace EditaTest
