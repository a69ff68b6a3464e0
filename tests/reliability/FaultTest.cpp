// Faults injected into EditaTexto, one table row each: the window resource broken, handlers
// that raise, close twice or destroy their own window, messages for a window that is gone,
// calls made from inside the modal loop. Each row has one defined outcome (a result or an
// exception reaching the host); after it nothing is left behind and the next call works.
// The faults tests/editor/LifecycleTest.cpp already covers are not repeated here.
#include <memory>
#include <new>
#include <string>

#include "support/EditorHarness.h"
#include "vcl/Resources.h"

namespace EditaTest {
namespace {

using Cli_Lum00731::boCriado;
using Cli_Lum00731::EditaTexto;
using Cli_Lum00731::frmEdiTexto;

class FaultTest;

struct TFault {
  const char* Name;
  // Installs the fault and queues the dialog's input; the existing text is "abc".
  void (*Inject)(FaultTest&);
  const char* Returns;  // the result, when the call returns
  const char* Raises;   // a part of the exception's message, when the call raises instead
  // Checks made once the call is over, before the next call.
  void (*After)(FaultTest&) = nullptr;
  // Set while the row shows a defect of the runtime: the test is skipped with this reason.
  const char* KnownBug = nullptr;
};

void PrintTo(const TFault& fault, std::ostream* os) { *os << fault.Name; }

class FaultTest : public TEditorTest, public ::testing::WithParamInterface<TFault> {
 public:
  static const std::vector<TFault>& Faults();

 protected:
  void TearDown() override {
    FOverlay.reset();
    TEditorTest::TearDown();
  }


  // Input addressed to the window open now, so whatever is still queued when it closes is
  // dropped with it instead of reaching the next dialog.
  void ThenType(std::string_view bytes) {
    const std::string copy(bytes);
    Then([copy](Win::THeadlessBackend& b) {
      for (char c : copy) {
        Win::TInputEvent e{Win::TInputEvent::TKind::Char, b.TopWindow()};
        e.Char = static_cast<std::uint8_t>(c);
        b.Push(e);
      }
    });
  }
  void ThenKeyDown(std::uint16_t vk) {
    Then([vk](Win::THeadlessBackend& b) {
      Win::TInputEvent e{Win::TInputEvent::TKind::KeyDown, b.TopWindow()};
      e.Key = vk;
      b.Push(e);
    });
  }
  void ThenPress(const std::string& name) {
    Then([name](Win::THeadlessBackend& b) {
      const auto at = TestPoints::CentreOf(*frmEdiTexto, name);
      ASSERT_TRUE(at) << "no control named " << name;
      b.Push({Win::TInputEvent::TKind::PointerDown, b.TopWindow(), at->X, at->Y});
      b.Push({Win::TInputEvent::TKind::PointerUp, b.TopWindow(), at->X, at->Y});
    });
  }
  // Runs on the open window, before the input queued after it.
  void ThenOnWindow(std::function<void(TfrmEdiTexto&)> change) {
    Then([change](Win::THeadlessBackend&) {
      ASSERT_NE(frmEdiTexto, nullptr);
      change(*frmEdiTexto);
    });
  }

  // Puts a window resource of that name in front of the package's own: the newest module's
  // resource is the one a window reads.
  void OverlayWindowResource(std::string text) {
    FOverlayText = std::move(text);
    FOverlayEntry = {"TFRMEDITEXTO", "RCDATA", reinterpret_cast<const std::uint8_t*>(FOverlayText.data()),
                     FOverlayText.size()};
    FOverlay = std::make_unique<TResourceRegistration>("FaultTest", std::span(&FOverlayEntry, 1));
  }
  // The package's own window resource with the last occurrence of one text replaced.
  void OverlayWithLastReplaced(const std::string& from, const std::string& to) {
    std::string text = PackageWindowResource();
    const std::size_t at = text.rfind(from);
    ASSERT_NE(at, std::string::npos) << "the window resource has no '" << from << "'";
    OverlayWindowResource(text.replace(at, from.size(), to));
  }
  static std::string PackageWindowResource() {
    const auto found = FindResource("TFRMEDITEXTO", "RCDATA");
    if (!found) throw std::runtime_error("the package's window resource is not registered");
    return {reinterpret_cast<const char*>(found->Bytes.data()), found->Bytes.size()};
  }

  std::unique_ptr<TResourceRegistration> FOverlay;
  std::string FOverlayText;
  TResourceEntry FOverlayEntry{};
  Win::HWND FStale = Win::NullWindow;
  int FCloses = 0;
};

const std::vector<TFault>& FaultTest::Faults() {
  static const std::vector<TFault> faults = {
      // -- The window resource cannot be read --------------------------------------------
      {"ResourceWithAnUnknownPropertyInItsLastKey",
       [](FaultTest& t) { t.OverlayWithLastReplaced("Caption = ", "Captoin = "); }, nullptr,
       "unknown property 'Captoin'"},
      {"ResourceBindingAHandlerTheClassLacks",
       [](FaultTest& t) { t.OverlayWithLastReplaced("OnClick = sbt1Click", "OnClick = sbtNadaClick"); }, nullptr,
       "'sbtNadaClick'"},
      {"ResourceCutOffHalfway",
       [](FaultTest& t) {
         const std::string text = PackageWindowResource();
         t.OverlayWindowResource(text.substr(0, text.find('\n', text.size() / 2) + 1));
       },
       nullptr, "TFRMEDITEXTO:"},
      {"ResourceOfAnotherRootClass",
       [](FaultTest& t) { t.OverlayWithLastReplaced("object frmEdiTexto: TfrmEdiTexto", "object frmEdiTexto: TForm"); },
       nullptr, "describes TForm, not TfrmEdiTexto"},

      // -- A handler raises ----------------------------------------------------------------
      {"KeyPressHandlerRaisesForAnOnScreenKey",
       [](FaultTest& t) {
         t.ThenType("ab");
         t.ThenOnWindow([](TfrmEdiTexto& w) { w.OnKeyPress = [](TObject*, char&) { throw EConvertError("key press failed"); }; });
         t.ThenPress("sbtq");
       },
       nullptr, "key press failed"},
      {"KeyDownHandlerRaisesForAPhysicalKey",
       [](FaultTest& t) {
         t.ThenOnWindow([](TfrmEdiTexto& w) {
           w.OnKeyDown = [](TObject*, std::uint16_t&, TShiftState) { throw ERangeError("key down failed"); };
         });
         t.ThenKeyDown(Win::VK_RETURN);
       },
       nullptr, "key down failed"},
      {"CloseHandlerRaises",
       [](FaultTest& t) {
         t.ThenType("ab");
         t.ThenOnWindow([](TfrmEdiTexto& w) { w.OnClose = [](TObject*, TCloseAction&) { throw EInvalidOperation("close failed"); }; });
         t.ThenKeyDown(Win::VK_RETURN);
       },
       nullptr, "close failed"},
      {"KeyHandlerRaisesAnExceptionOfNoRuntimeClass",
       [](FaultTest& t) {
         t.ThenOnWindow([](TfrmEdiTexto& w) { w.sbtq->OnClick = [](TObject*) { throw std::bad_alloc(); }; });
         t.ThenPress("sbtq");
       },
       nullptr, "bad_alloc"},

      // -- A handler closes its own window -------------------------------------------------
      {"HandlerClosesTwice",
       [](FaultTest& t) {
         t.ThenType("ab");
         t.ThenOnWindow([&t](TfrmEdiTexto& w) {
           const TCloseEvent formClose = w.OnClose;
           w.OnClose = [&t, formClose](TObject* sender, TCloseAction& action) {
             ++t.FCloses;
             formClose(sender, action);
           };
           w.sbtq->OnClick = [&w](TObject* sender) {
             w.sbtEnterClick(sender);
             w.Close();
           };
         });
         t.ThenPress("sbtq");
       },
       "abcAb", nullptr, [](FaultTest& t) { EXPECT_EQ(t.FCloses, 1) << "the close handler runs once"; }},
      // Keys the handler sends after confirming still reach the window, which is open until
      // the loop ends, but the result was taken at the confirm.
      {"HandlerClosesThenSendsFurtherKeys",
       [](FaultTest& t) {
         t.ThenType("ab");
         t.ThenOnWindow([](TfrmEdiTexto& w) {
           w.sbtq->OnClick = [&w](TObject* sender) {
             const Win::HWND h = w.Handle();
             w.sbtEnterClick(sender);
             Win::SendMessageA(h, Win::WM_CHAR, 'x', 0);
             Win::SendMessageA(h, Win::WM_KEYDOWN, Win::VK_BACK, 0);
             Win::SendMessageA(h, Win::WM_KEYDOWN, Win::VK_BACK, 0);
             EXPECT_EQ(w.lblTexto->Caption(), "A");
           };
         });
         t.ThenPress("sbtq");
       },
       "abcAb", nullptr},
      {"KeysQueuedBehindTheConfirmAreDroppedWithTheWindow",
       [](FaultTest& t) {
         t.ThenType("ab");
         t.Then([](Win::THeadlessBackend& b) {
           Win::TInputEvent enter{Win::TInputEvent::TKind::KeyDown, b.TopWindow()};
           enter.Key = Win::VK_RETURN;
           b.Push(enter);
           for (char c : {'x', 'y'}) {
             Win::TInputEvent e{Win::TInputEvent::TKind::Char, b.TopWindow()};
             e.Char = static_cast<std::uint8_t>(c);
             b.Push(e);
           }
         });
       },
       "abcAb", nullptr, [](FaultTest& t) { EXPECT_EQ(t.Backend().Pending(), 0u); }},

      // -- A handler destroys its own window -----------------------------------------------
      {"KeyPressHandlerDestroysTheWindow",
       [](FaultTest& t) {
         t.ThenOnWindow([](TfrmEdiTexto& w) { w.OnKeyPress = [](TObject*, char&) { delete frmEdiTexto; }; });
         t.ThenType("ab");  // the second character is for a window already gone
       },
       "", nullptr},
      {"KeyDownHandlerDestroysTheWindowDuringAnOnScreenBackspace",
       [](FaultTest& t) {
         t.ThenType("ab");
         t.ThenOnWindow([](TfrmEdiTexto& w) {
           w.OnKeyDown = [](TObject*, std::uint16_t&, TShiftState) { delete frmEdiTexto; };
         });
         t.ThenPress("spdBackSpace");
       },
       "", nullptr, nullptr},
      {"KeyDownHandlerDestroysTheWindowDuringAnOnScreenCorrection",
       [](FaultTest& t) {
         t.ThenType("ab");
         t.ThenOnWindow([](TfrmEdiTexto& w) {
           w.OnKeyDown = [](TObject*, std::uint16_t&, TShiftState) { delete frmEdiTexto; };
         });
         t.ThenPress("sbtCorrigir");
       },
       "", nullptr, nullptr},
      {"CloseHandlerFreesTheWindowAndClearsTheGlobal",
       [](FaultTest& t) {
         t.ThenType("ab");
         t.ThenOnWindow([](TfrmEdiTexto& w) { w.OnClose = [](TObject*, TCloseAction&) { FreeAndNil(frmEdiTexto); }; });
         t.ThenKeyDown(Win::VK_RETURN);
       },
       "", nullptr},
      {"HostCodeInTheLoopDestroysTheWindow",
       [](FaultTest& t) {
         t.ThenType("ab");
         t.Then([](Win::THeadlessBackend&) { delete frmEdiTexto; });
       },
       "", nullptr},

      // -- Messages for a window that is gone ----------------------------------------------
      {"MessagesToTheHandleAfterTheCallReturned",
       [](FaultTest& t) {
         t.ThenType("ab");
         t.ThenOnWindow([&t](TfrmEdiTexto& w) { t.FStale = w.Handle(); });
         t.ThenKeyDown(Win::VK_RETURN);
       },
       "abcAb", nullptr,
       [](FaultTest& t) {
         EXPECT_FALSE(Win::IsWindow(t.FStale));
         EXPECT_EQ(Win::SendMessageA(t.FStale, Win::WM_CHAR, 'x', 0), 0);
         EXPECT_EQ(Win::SendMessageA(t.FStale, Win::WM_KEYDOWN, Win::VK_RETURN, 0), 0);
         EXPECT_EQ(Win::SendMessageA(t.FStale, Win::WM_CLOSE, 0, 0), 0);
         EXPECT_FALSE(Win::PostMessageA(t.FStale, Win::WM_CHAR, 'x', 0));
         Win::DeliverPosted();
         // The stale handle reaches nothing in the next dialog either.
         t.Then([&t](Win::THeadlessBackend& b) {
           ASSERT_NE(frmEdiTexto, nullptr);
           EXPECT_NE(frmEdiTexto->Handle(), t.FStale) << "handles are not reused";
           Win::SendMessageA(t.FStale, Win::WM_CHAR, 'x', 0);
           EXPECT_FALSE(Win::PostMessageA(t.FStale, Win::WM_KEYDOWN, Win::VK_RETURN, 0));
           b.PushChar('q');
           b.PushKey(Win::VK_RETURN);
         });
         EXPECT_EQ(EditaTexto("", "second ", 0, 0, 0), "second Q");
       }},
      {"MessagePostedFromTheCloseHandlerOutlivesTheWindow",
       [](FaultTest& t) {
         t.ThenType("ab");
         t.ThenOnWindow([&t](TfrmEdiTexto& w) {
           t.FStale = w.Handle();
           const TCloseEvent formClose = w.OnClose;
           w.OnClose = [&t, formClose](TObject* sender, TCloseAction& action) {
             EXPECT_TRUE(Win::PostMessageA(t.FStale, Win::WM_CHAR, 'x', 0));
             formClose(sender, action);
           };
         });
         t.ThenKeyDown(Win::VK_RETURN);
       },
       "abcAb", nullptr,
       [](FaultTest& t) {
         EXPECT_FALSE(Win::IsWindow(t.FStale));
         Win::DeliverPosted();
       }},

      // -- Calls from inside the modal loop ------------------------------------------------
      {"KeyHandlerCallsEditaTexto",
       [](FaultTest& t) {
         t.ThenType("ab");
         t.ThenOnWindow([](TfrmEdiTexto& w) {
           w.sbtq->OnClick = [&w](TObject*) {
             EXPECT_EQ(EditaTexto("inner", "inner text", 0, 0, 0), "inner text");
             EXPECT_EQ(frmEdiTexto, &w) << "the open dialog is left alone";
             EXPECT_TRUE(boCriado);
             EXPECT_EQ(Screen->Cursor(), crHourGlass);
           };
         });
         t.ThenPress("sbtq");
         t.ThenType("c");
         t.ThenKeyDown(Win::VK_RETURN);
       },
       "abcAbc", nullptr},
      {"KeyHandlerShowsTheOpenWindowModallyAgain",
       [](FaultTest& t) {
         t.ThenOnWindow([](TfrmEdiTexto& w) { w.sbtq->OnClick = [&w](TObject*) { w.ShowModal(); }; });
         t.ThenPress("sbtq");
       },
       nullptr, "already showing modally"},
  };
  return faults;
}

TEST_P(FaultTest, HasItsOutcomeAndLeavesNothingBehind) {
  const TFault& fault = GetParam();
  if (fault.KnownBug) GTEST_SKIP() << fault.KnownBug;
  fault.Inject(*this);
  try {
    const String result = EditaTexto("", "abc", 0, 0, 0);
    if (fault.Raises)
      ADD_FAILURE() << "returned \"" << result.ToStdString() << "\" instead of raising \"" << fault.Raises << "\"";
    else
      EXPECT_EQ(result, fault.Returns);
  } catch (const std::exception& e) {
    if (fault.Raises)
      EXPECT_NE(std::string(e.what()).find(fault.Raises), std::string::npos) << e.what();
    else
      ADD_FAILURE() << "raised \"" << e.what() << "\" instead of returning \"" << fault.Returns << "\"";
  }
  ExpectNoDialog();
  FOverlay.reset();
  if (fault.After) fault.After(*this);
  ExpectNoDialog();

  ThenType("z");
  ThenKeyDown(Win::VK_RETURN);
  EXPECT_EQ(EditaTexto("", "next ", 0, 0, 0), "next Z") << "the call after the fault";
  ExpectNoDialog();
}

INSTANTIATE_TEST_SUITE_P(Faults, FaultTest, ::testing::ValuesIn(FaultTest::Faults()),
                         [](const ::testing::TestParamInfo<TFault>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace EditaTest
