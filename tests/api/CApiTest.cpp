// The C interface as a host in another language sees it: UTF-8 in and out, every ending, every
// status with its message, and nothing of C++ crossing it. Input comes from scripts (the
// option script) or, where host code must run inside the open dialog, from a headless backend
// the test makes the process's.
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "CApiHarness.h"
#include "edita/Version.h"
#include "edita/edita.h"
#include "first_options.h"
#include "vcl/Packages.h"
#include "win/Application.h"
#include "win/Backend.h"
#include "win/THeadlessBackend.h"
#include "win/WinTypes.h"

namespace {

// Allocations made through operator new while allocationsWatched is set, counted: what a call
// from a signal handler must not make. Set by the handler on its own thread, so that what the
// dialog's thread allocates meanwhile is not counted for it.
thread_local bool allocationsWatched = false;
std::atomic<int> allocationsSeen{0};

}  // namespace

// Replaced with its deletes, so that every allocation and its release are malloc's and free's
// (which GCC cannot see are paired here).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  if (allocationsWatched) ++allocationsSeen;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

namespace {

namespace fs = std::filesystem;

using CApiHarness::Call;
using CApiHarness::kUnwritten;
using CApiHarness::TAnswer;
using CApiHarness::TEnvironment;

class CApiTest : public ::testing::Test {
 protected:
  void TearDown() override {
    EXPECT_EQ(edita_shutdown(), EDITA_OK) << edita_last_error();
    Win::SetBackend(nullptr);
  }

  // Options that drive the dialog with this script.
  const edita_options* Script(const std::string& text) {
    const std::string path = ::testing::TempDir() + "capi_" +
                             ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" +
                             std::to_string(++FScripts) + ".script";
    std::ofstream(path, std::ios::binary) << text;
    FPaths.push_back(path);
    edita_options_init(&FOptions);
    FOptions.script = FPaths.back().c_str();
    return &FOptions;
  }

  // Makes a headless backend the process's, its input coming from step whenever the dialog
  // wants some; the calls then name no backend.
  void Feed(std::function<void(Win::THeadlessBackend&)> step) {
    auto backend = std::make_unique<Win::THeadlessBackend>();
    backend->SetFeeder([step = std::move(step), done = false](Win::THeadlessBackend& b) mutable {
      if (!std::exchange(done, true)) step(b);
    });
    Win::SetBackend(std::move(backend));
  }

  edita_options FOptions{};
  std::vector<std::string> FPaths;
  int FScripts = 0;
};

// Every ending with its text, the same string told apart by how the dialog ended.
TEST_F(CApiTest, EachEndingWithItsText) {
  struct TCase {
    const char* Script;
    const char* Existing;
    const char* Text;
    edita_ending Ending;
  };
  const TCase cases[] = {
      {"click sbtq\ntype a b\nclick sbtEnter\n", "abc", "abcQa b", EDITA_ENTERED},
      {"key Return\n", "abc", "abc", EDITA_ENTERED},  // Enter with nothing typed ...
      {"click sbtSair\n", "abc", "abc", EDITA_LEFT},  // ... and the exit key: the same text
      {"type xy\nkey Escape\n", "abc", "abc", EDITA_LEFT},
      {"key Return\n", "", "", EDITA_ENTERED},  // an empty text entered ...
      {"close\n", "", "", EDITA_CLOSED},        // ... and a system close: the same text
      {"type xy\nclose\n", "abc", "", EDITA_CLOSED},
      {"type xy\n", "abc", "", EDITA_CLOSED},  // the script ran out with the dialog open
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    const TAnswer a = Call("Título", c.Existing, Script(c.Script));
    EXPECT_EQ(a.Status, EDITA_OK) << a.Error;
    EXPECT_EQ(a.Text, c.Text);
    EXPECT_EQ(a.Ending, c.Ending);
    EXPECT_EQ(a.Error, "");
  }
}

TEST_F(CApiTest, Utf8ComesBackAsItWent) {
  TAnswer a = Call("Observação", "Observação: €5", Script("key Escape\n"));
  EXPECT_EQ(a.Status, EDITA_OK) << a.Error;
  EXPECT_EQ(a.Text, "Observação: €5");
  // Typed letters outside ASCII come out as UTF-8 too.
  a = Call("", "Observação: €5 ", Script("click sbtCCdil\nkey ccedilla\nkey Return\n"));
  EXPECT_EQ(a.Text, "Observação: €5 Çç");
  EXPECT_EQ(a.Ending, EDITA_ENTERED);
}

TEST_F(CApiTest, NullTitleTextResultAndEndingAreAllowed) {
  EXPECT_EQ(edita_edit_text(nullptr, nullptr, Script("key Return\n"), nullptr, nullptr), EDITA_OK)
      << edita_last_error();
  const TAnswer a = Call(nullptr, nullptr, Script("type z\nkey Return\n"));
  EXPECT_EQ(a.Text, "Z");
}

TEST_F(CApiTest, TextTheDialogCannotHoldIsRefused) {
  struct TCase {
    const char* Title;
    const char* Text;
    const char* Message;
  };
  const TCase cases[] = {
      {"Título ✓", "", "the title: at byte 8, the character '✓' (U+2713) has no Windows-1252 byte"},
      {"", "Pedido 🙂", "the text: at byte 7,"},
      {"", "ab\xFF", "the text: malformed UTF-8 at byte 2"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    const TAnswer a = Call(c.Title, c.Text, Script("key Return\n"));
    EXPECT_EQ(a.Status, EDITA_ERROR_ENCODING);
    EXPECT_EQ(a.Text, std::nullopt);
    EXPECT_EQ(a.Ending, kUnwritten);
    EXPECT_NE(a.Error.find(c.Message), std::string::npos) << a.Error;
  }
}

TEST_F(CApiTest, BadOptionsAreRefused) {
  struct TCase {
    const char* Name;
    std::function<void(edita_options&)> Set;
    const char* Message;
  };
  const TCase cases[] = {
      {"no size", [](edita_options& o) { o.size = 0; }, "the options' size is 0"},
      {"size short of backend", [](edita_options& o) { o.size = offsetof(edita_options, backend); },
       "set it with edita_options_init"},
      {"timeout", [](edita_options& o) { o.timeout_ms = -1; }, "the option timeout_ms is -1: 0 (none) or more"},
      {"speech", [](edita_options& o) { o.speech = "pt br;\n"; },
       "the option speech is 'pt br;\\x0A': \"0\" (off), \"1\" (on) or an espeak-ng voice name"},
      {"unknown backend", [](edita_options& o) { o.backend = "vnc"; },
       "the option backend names no backend: 'vnc'; choose 'headless', 'wayland', 'x11' or 'sdl'"},
      {"script for a display", [](edita_options& o) { o.backend = "x11"; o.script = "/dev/null"; },
       "a script drives the backend 'headless', not 'x11'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    edita_options options;
    edita_options_init(&options);
    c.Set(options);
    const TAnswer a = Call("", "abc", &options);
    EXPECT_EQ(a.Status, EDITA_ERROR_ARGUMENT);
    EXPECT_EQ(a.Text, std::nullopt);
    EXPECT_NE(a.Error.find(c.Message), std::string::npos) << a.Error;
  }
  const TEnvironment backend("EDITA_BACKEND", "vnc");
  const TAnswer a = Call("", "abc", nullptr);
  EXPECT_EQ(a.Status, EDITA_ERROR_ARGUMENT);
  EXPECT_NE(a.Error.find("EDITA_BACKEND names no backend: 'vnc'"), std::string::npos) << a.Error;
}

// A program built against a header with fewer fields passes a smaller size: the library reads
// nothing past it, whatever lies there.
// With speech never on there is nothing to wait for; a speech_test run waits for its ending.
TEST_F(CApiTest, FinishSpeechWithNothingSaidReturnsAtOnce) {
  EXPECT_EQ(edita_finish_speech(0), EDITA_OK);
  EXPECT_EQ(edita_finish_speech(-1), EDITA_OK);
}

TEST_F(CApiTest, FieldsPastTheCallersSizeAreNotRead) {
  edita_options options;
  edita_options_init(&options);
  options.backend = "headless";
  options.script = "/nonexistent/script";
  options.timeout_ms = 500;
  options.speech = "pt-BR";
  options.size = offsetof(edita_options, script);
  const TAnswer a = Call("", "abc", &options);
  EXPECT_EQ(a.Status, EDITA_OK) << a.Error;
  EXPECT_EQ(a.Text, "");  // headless with no input: closed at once
  EXPECT_EQ(a.Ending, EDITA_CLOSED);
}

TEST_F(CApiTest, ScriptsThatFailAreReported) {
  struct TCase {
    const char* Script;  // nullptr: a path nothing is at
    const char* Message;
  };
  const TCase cases[] = {
      {nullptr, "cannot read the script '/nonexistent/input.txt'"},
      {"type ab\njump 3\n", ".script:2: "},
      {"type ab\nclick sbtNada\nkey Return\n", ".script:2: no component named 'sbtNada' in the window"},
      {"screenshot /nonexistent/folder/shot.png\nkey Return\n", ".script:1: "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    edita_options missing;
    edita_options_init(&missing);
    missing.script = "/nonexistent/input.txt";
    const TAnswer a = Call("", "abc", c.Script ? Script(c.Script) : &missing);
    EXPECT_EQ(a.Status, EDITA_ERROR_SCRIPT);
    EXPECT_EQ(a.Text, std::nullopt);
    EXPECT_NE(a.Error.find(c.Message), std::string::npos) << a.Error;
  }
}

TEST_F(CApiTest, NoDisplayReachable) {
  const TEnvironment display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
      backend("EDITA_BACKEND", nullptr);
  ASSERT_FALSE(Win::HasBackend());
  // The x11 backend asked for by name cannot start without DISPLAY.
  edita_options x11;
  edita_options_init(&x11);
  x11.backend = "x11";
  TAnswer a = Call("", "abc", &x11);
  EXPECT_EQ(a.Status, EDITA_ERROR_NO_DISPLAY);
  EXPECT_EQ(a.Error.find("the backend 'x11' cannot start: "), 0u) << a.Error;
  EXPECT_EQ(a.Error.find("--backend"), std::string::npos) << a.Error;
  if (Win::DisplayReachable()) GTEST_SKIP() << "a DRM device is usable here: a display is reachable";
  a = Call("", "abc", nullptr);
  EXPECT_EQ(a.Status, EDITA_ERROR_NO_DISPLAY);
  EXPECT_EQ(a.Text, std::nullopt);
  EXPECT_NE(a.Error.find("no display is reachable"), std::string::npos) << a.Error;
  EXPECT_FALSE(Win::HasBackend());
}

// The runtime's own search finds the packages of this build tree after EDITA_PACKAGE_PATH's
// folders, so the failures come from a folder put first; a package in none of the folders is
// c_program_test's, in a tree without them.
TEST_F(CApiTest, PackageThatCannotBeLoaded) {
  const fs::path lib = EDITA_BINARY_DIR "/lib";
  const fs::path alone = fs::path(::testing::TempDir()) / "capi_package_alone";
  const fs::path impostor = fs::path(::testing::TempDir()) / "capi_package_impostor";
  for (const fs::path& dir : {alone, impostor}) {
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // The package beside a package it requires that is no library at all; a file of its own name
  // that is none.
  fs::copy_file(lib / "PKG_LUM00731.so", alone / "PKG_LUM00731.so");
  std::ofstream(alone / "_dll.so") << std::string(200, 'x');
  std::ofstream(impostor / "PKG_LUM00731.so") << std::string(200, 'x');
  struct TCase {
    std::string Path;
    std::string Message;
  };
  const TCase cases[] = {
      {alone.string(), "_dll"},
      {impostor.string(), "invalid ELF header"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Path);
    const TEnvironment path("EDITA_PACKAGE_PATH", c.Path.c_str());
    const TAnswer a = Call("", "abc", Script("key Return\n"));
    EXPECT_EQ(a.Status, EDITA_ERROR_PACKAGE);
    EXPECT_EQ(a.Text, std::nullopt);
    EXPECT_NE(a.Error.find("cannot load package 'PKG_LUM00731'"), std::string::npos) << a.Error;
    EXPECT_NE(a.Error.find(c.Message), std::string::npos) << a.Error;
    EXPECT_TRUE(Vcl::LoadedPackages().empty());
  }
  // Nothing of the failures is kept: the package beside the library loads now.
  const TAnswer a = Call("", "abc", Script("key Return\n"));
  EXPECT_EQ(a.Status, EDITA_OK) << a.Error;
}

// Loaded by the first call and kept: a later change of the package path does not matter until
// edita_shutdown, which unloads it and releases the backend the calls created.
TEST_F(CApiTest, PackageLoadedOnceUntilShutdown) {
  const TEnvironment backend("EDITA_BACKEND", "headless");
  EXPECT_EQ(Call("", "abc", nullptr).Status, EDITA_OK);
  ASSERT_EQ(Vcl::LoadedPackages().size(), 2u);
  EXPECT_TRUE(Win::HasBackend());
  // A folder put first whose package file is no library.
  const fs::path impostor = fs::path(::testing::TempDir()) / "capi_package_once";
  fs::remove_all(impostor);
  fs::create_directories(impostor);
  std::ofstream(impostor / "PKG_LUM00731.so") << std::string(200, 'x');
  {
    const TEnvironment path("EDITA_PACKAGE_PATH", impostor.c_str());
    const TAnswer a = Call("", "abc", nullptr);
    EXPECT_EQ(a.Status, EDITA_OK) << a.Error;
    EXPECT_EQ(a.Ending, EDITA_CLOSED);
    EXPECT_EQ(Vcl::LoadedPackages().size(), 2u);
    EXPECT_TRUE(Win::HasBackend());
    ASSERT_EQ(edita_shutdown(), EDITA_OK) << edita_last_error();
    EXPECT_TRUE(Vcl::LoadedPackages().empty());
    EXPECT_FALSE(Win::HasBackend());
    EXPECT_EQ(Call("", "abc", nullptr).Status, EDITA_ERROR_PACKAGE);
  }
  EXPECT_EQ(Call("", "abc", nullptr).Status, EDITA_OK);
}

// A host's own backend is used, not replaced, when the call names none.
TEST_F(CApiTest, BackendInUseIsKept) {
  const TEnvironment backend("EDITA_BACKEND", nullptr);
  Feed([](Win::THeadlessBackend& b) {
    b.PushChar('k');
    b.PushKey(Win::VK_RETURN);
  });
  const Win::TBackend* mine = &Win::CurrentBackend();
  const TAnswer a = Call("", "o", nullptr);
  EXPECT_EQ(a.Status, EDITA_OK) << a.Error;
  EXPECT_EQ(a.Text, "oK");
  EXPECT_EQ(&Win::CurrentBackend(), mine);
  EXPECT_EQ(edita_shutdown(), EDITA_OK);
  EXPECT_EQ(Win::HasBackend() ? &Win::CurrentBackend() : nullptr, mine);  // not the library's to release
}

// Whatever the dialog raises, a display lost included, is a status: nothing of C++ crosses.
TEST_F(CApiTest, DialogThatFailsIsAStatus) {
  struct TCase {
    std::function<void()> Fault;
    const char* Message;
  };
  const TCase cases[] = {
      {[] { throw std::runtime_error("the connection to the X display was lost"); },
       "the dialog failed: the connection to the X display was lost"},
      {[] { throw 42; }, "the dialog failed: an exception of a kind this library does not know"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Message);
    Feed([&c](Win::THeadlessBackend&) { c.Fault(); });
    const TAnswer a = Call("", "abc", nullptr);
    EXPECT_EQ(a.Status, EDITA_ERROR_DIALOG);
    EXPECT_EQ(a.Text, std::nullopt);
    EXPECT_EQ(a.Error, c.Message);
  }
  // The next call starts afresh.
  const TAnswer a = Call("", "abc", Script("key Escape\n"));
  EXPECT_EQ(a.Status, EDITA_OK) << a.Error;
  EXPECT_EQ(a.Ending, EDITA_LEFT);
}

// What the calls made from a signal handler returned, and what the first said.
volatile std::sig_atomic_t signalStatuses[5];
const char* signalError = nullptr;

void CallFromSignalHandler(int) {
  allocationsWatched = true;
  char* result = nullptr;
  char* info = nullptr;
  signalStatuses[0] = edita_edit_text("", "handler", nullptr, &result, nullptr);
  signalError = edita_last_error();
  signalStatuses[1] = edita_package_info(&info);
  signalStatuses[2] = edita_set_application_name("handler");
  signalStatuses[3] = edita_finish_speech(0);
  signalStatuses[4] = edita_shutdown();
  allocationsWatched = false;
}

// A call made while a dialog is open, on the dialog's thread, from a signal handler that
// interrupted it, or on another thread, shows nothing and changes nothing; the open dialog goes
// on.
TEST_F(CApiTest, CallWhileADialogIsOpenIsBusy) {
  TAnswer inner, other;
  edita_status shutdown = EDITA_OK, named = EDITA_OK;
  const std::string application(Win::ApplicationName());
  struct sigaction action {}, before {};
  action.sa_handler = &CallFromSignalHandler;
  sigaction(SIGUSR1, &action, &before);
  allocationsSeen = 0;
  Feed([&](Win::THeadlessBackend& b) {
    inner = Call("", "inner", nullptr);
    std::thread([&] { other = Call("", "other", nullptr); }).join();
    shutdown = edita_shutdown();
    named = edita_set_application_name("renamed");
    std::raise(SIGUSR1);
    b.PushChar('x');
    b.PushKey(Win::VK_RETURN);
  });
  const TAnswer outer = Call("", "outer ", nullptr);
  sigaction(SIGUSR1, &before, nullptr);
  for (const TAnswer* a : {&inner, &other}) {
    EXPECT_EQ(a->Status, EDITA_ERROR_BUSY);
    EXPECT_EQ(a->Text, std::nullopt);
    EXPECT_EQ(a->Error, "a dialog is open in this process");
  }
  EXPECT_EQ(shutdown, EDITA_ERROR_BUSY);
  EXPECT_EQ(named, EDITA_ERROR_BUSY);
  EXPECT_EQ(Win::ApplicationName(), application);
  for (const std::sig_atomic_t status : signalStatuses) EXPECT_EQ(status, EDITA_ERROR_BUSY);
  ASSERT_NE(signalError, nullptr);
  EXPECT_STREQ(signalError, "a dialog is open in this process");
  EXPECT_EQ(allocationsSeen, 0) << "a call from the signal handler allocated memory";
  EXPECT_EQ(outer.Status, EDITA_OK) << outer.Error;
  EXPECT_EQ(outer.Text, "outer X");
  EXPECT_EQ(outer.Ending, EDITA_ENTERED);
}

// The call that does not block: edita_begin returns with the dialog open on a thread of its own,
// edita_fd becomes readable once it ended, and edita_end answers as edita_edit_text would.
class CApiBeginTest : public CApiTest {
 protected:
  // Waits on the descriptor, as a host's loop would, then ends the dialog.
  static TAnswer WaitAndEnd(edita_dialog* dialog) {
    pollfd ended{edita_fd(dialog), POLLIN, 0};
    EXPECT_GE(ended.fd, 0);
    EXPECT_EQ(poll(&ended, 1, -1), 1);
    EXPECT_NE(ended.revents & POLLIN, 0);
    return CApiHarness::CallWith(
        [&](char** result, edita_ending* ending) { return edita_end(dialog, result, ending); });
  }

  // A headless backend that keeps the dialog open (virtual time passes, a second a turn) while
  // hold says so of the turn (1, 2, ...), then types typed and Enter; with every turn on the
  // dialog's thread, the dialog marked open, the thread recorded and its signal mask read.
  void FeedWhile(std::function<bool(int turn)> hold, std::string typed) {
    auto backend = std::make_unique<Win::THeadlessBackend>();
    backend->SetFeeder(
        [this, hold = std::move(hold), typed = std::move(typed), turns = 0](Win::THeadlessBackend& b) mutable {
          FDialogThread = std::this_thread::get_id();
          pthread_sigmask(SIG_BLOCK, nullptr, &FDialogMask);
          FOpen = true;
          if (hold(++turns)) {
            b.PushWait(1000);
            b.Push(Win::TInputEvent{Win::TInputEvent::TKind::Expose, Win::NullWindow});
            return;
          }
          for (const char c : typed) b.PushChar(c);
          b.PushKey(Win::VK_RETURN);
        });
    Win::SetBackend(std::move(backend));
  }
  // The same until released turns have been fed, then "x" and Enter.
  void FeedUntil(int released) {
    FeedWhile([released](int turn) { return turn < released; }, "x");
  }

  std::atomic<bool> FOpen{false};
  std::thread::id FDialogThread;
  sigset_t FDialogMask{};
};

// The dialog's endings through the descriptor, the text as it went in and came back.
TEST_F(CApiBeginTest, EndingsArriveThroughTheDescriptor) {
  struct TCase {
    const char* Script;
    const char* Text;
    const char* Expected;
    edita_ending Ending;
  } const cases[] = {
      {"type ço\nkey Return\n", "Pedido ", "Pedido ço", EDITA_ENTERED},
      {"type abc\nkey Escape\n", "keep", "keep", EDITA_LEFT},
      {"close\n", "gone", "", EDITA_CLOSED},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    edita_dialog* dialog = nullptr;
    ASSERT_EQ(edita_begin("Título", c.Text, Script(c.Script), &dialog), EDITA_OK) << edita_last_error();
    ASSERT_NE(dialog, nullptr);
    const TAnswer answer = WaitAndEnd(dialog);
    EXPECT_EQ(answer.Status, EDITA_OK) << answer.Error;
    EXPECT_EQ(answer.Text, c.Expected);
    EXPECT_EQ(answer.Ending, c.Ending);
    EXPECT_EQ(answer.Error, "");
  }
}

// While it is open every other call is refused with the process's one message, the dialog runs
// on a thread that is not the caller's, with the host's signals blocked there, and
// edita_cancel ends it as the window system's close.
TEST_F(CApiBeginTest, OpenDialogRefusesOtherCallsAndCancelCloses) {
  FeedUntil(20000);
  edita_dialog* dialog = nullptr;
  ASSERT_EQ(edita_begin("", "typed", nullptr, &dialog), EDITA_OK) << edita_last_error();
  while (!FOpen) std::this_thread::yield();
  const TAnswer blocking = Call("", "second", nullptr);
  edita_dialog* second = reinterpret_cast<edita_dialog*>(&second);
  const edita_status begun = edita_begin("", "third", nullptr, &second);
  const std::string begunError = edita_last_error();
  EXPECT_EQ(edita_shutdown(), EDITA_ERROR_BUSY);
  EXPECT_EQ(blocking.Status, EDITA_ERROR_BUSY);
  EXPECT_EQ(blocking.Error, "a dialog is open in this process");
  EXPECT_EQ(begun, EDITA_ERROR_BUSY);
  EXPECT_EQ(begunError, "a dialog is open in this process");
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(edita_cancel(dialog), EDITA_OK);
  const TAnswer answer = WaitAndEnd(dialog);
  EXPECT_EQ(answer.Status, EDITA_OK) << answer.Error;
  EXPECT_EQ(answer.Text, "");
  EXPECT_EQ(answer.Ending, EDITA_CLOSED) << "the dialog was not closed by edita_cancel";
  EXPECT_NE(FDialogThread, std::this_thread::get_id());
  for (const int host : {SIGINT, SIGTERM, SIGPIPE, SIGUSR1, SIGCHLD, SIGALRM})
    EXPECT_EQ(sigismember(&FDialogMask, host), 1) << "signal " << host << " reaches the dialog's thread";
  for (const int own : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
    EXPECT_EQ(sigismember(&FDialogMask, own), 0) << "signal " << own << " is blocked on the dialog's thread";
  // Ended, the process takes calls again.
  EXPECT_EQ(Call("", "after", Script("key Return\n")).Text, "after");
}

// The blocking call may be made from any one thread at a time: the main thread, a worker, the
// main thread again; while a worker's dialog is open, the main thread's call is refused.
TEST_F(CApiBeginTest, BlockingCallsFromAnyOneThreadAtATime) {
  const auto onWorker = [](std::function<TAnswer()> call) {
    TAnswer answer;
    std::thread([&] { answer = call(); }).join();
    return answer;
  };
  struct TCase {
    const char* Text;
    bool Worker;
  } const cases[] = {{"main ", false}, {"worker ", true}, {"main again ", false}, {"worker again ", true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    const edita_options* options = Script("type z\nkey Return\n");
    const auto call = [&] { return Call("", c.Text, options); };
    const TAnswer answer = c.Worker ? onWorker(call) : call();
    EXPECT_EQ(answer.Status, EDITA_OK) << answer.Error;
    EXPECT_EQ(answer.Text, std::string(c.Text) + "Z");
  }
  std::atomic<bool> checked{false};
  TAnswer refused;
  FeedWhile([&](int) { return !checked; }, "");
  TAnswer worker;
  std::thread open([&] { worker = Call("", "open on a worker", nullptr); });
  while (!FOpen) std::this_thread::yield();
  refused = Call("", "main", nullptr);
  checked = true;
  open.join();
  EXPECT_EQ(refused.Status, EDITA_ERROR_BUSY);
  EXPECT_EQ(refused.Error, "a dialog is open in this process");
  EXPECT_EQ(worker.Status, EDITA_OK) << worker.Error;
  EXPECT_EQ(worker.Text, "open on a worker");
}

// The blocking call ends as the window system's close when the descriptor it was given becomes
// readable (a host's signal handler writing its self-pipe); the flag without one is refused.
TEST_F(CApiBeginTest, BlockingCallClosesOnItsDescriptor) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  FeedWhile(
      [&](int turn) {
        if (turn == 3) {
          EXPECT_EQ(write(ends[1], "\2", 1), 1);  // as a handler of SIGINT would
        }
        return turn < 20000;
      },
      "");
  edita_options options;
  edita_options_init(&options);
  EXPECT_EQ(options.close_fd, -1);
  options.flags = EDITA_CLOSE_ON_FD;
  options.close_fd = ends[0];
  const TAnswer closed = Call("", "kept", &options);
  EXPECT_EQ(closed.Status, EDITA_OK) << closed.Error;
  EXPECT_EQ(closed.Ending, EDITA_CLOSED) << "the descriptor did not close the dialog";
  EXPECT_EQ(closed.Text, "");
  close(ends[0]);
  close(ends[1]);
  options.close_fd = -1;
  const TAnswer refused = Call("", "", &options);
  EXPECT_EQ(refused.Status, EDITA_ERROR_ARGUMENT);
  EXPECT_EQ(refused.Error, "the flag EDITA_CLOSE_ON_FD names no descriptor (close_fd is -1)");
  options.close_fd = 0;
  edita_dialog* dialog = nullptr;
  EXPECT_EQ(edita_begin("", "", &options, &dialog), EDITA_ERROR_ARGUMENT);
  EXPECT_EQ(dialog, nullptr);
}

edita_dialog* signalledDialog = nullptr;
void CancelFromSignalHandler(int) {
  allocationsWatched = true;
  signalStatuses[0] = edita_cancel(signalledDialog);
  allocationsWatched = false;
}

// A signal handler of the host's ends the dialog: edita_cancel allocates nothing.
TEST_F(CApiBeginTest, CancelFromASignalHandler) {
  FeedUntil(20000);
  struct sigaction action {
  }, before{};
  action.sa_handler = &CancelFromSignalHandler;
  sigaction(SIGUSR2, &action, &before);
  allocationsSeen = 0;
  ASSERT_EQ(edita_begin("", "typed", nullptr, &signalledDialog), EDITA_OK) << edita_last_error();
  while (!FOpen) std::this_thread::yield();
  std::raise(SIGUSR2);
  const TAnswer answer = WaitAndEnd(signalledDialog);
  sigaction(SIGUSR2, &before, nullptr);
  EXPECT_EQ(signalStatuses[0], EDITA_OK);
  EXPECT_EQ(allocationsSeen, 0) << "edita_cancel allocated memory";
  EXPECT_EQ(answer.Ending, EDITA_CLOSED);
  EXPECT_EQ(answer.Text, "");
}

// What is wrong with the arguments is said by edita_begin itself, with no handle and no thread;
// a failure on the dialog's thread comes from edita_end; NULL handles are refused.
TEST_F(CApiBeginTest, FailuresAndNullHandles) {
  edita_options small{};
  small.size = 1;
  edita_options negative;
  edita_options_init(&negative);
  negative.timeout_ms = -5;
  struct TCase {
    const char* Title;
    const edita_options* Options;
    edita_status Status;
    const char* Error;
  } const cases[] = {
      {"", &small, EDITA_ERROR_ARGUMENT, "the options' size is 1: set it with edita_options_init"},
      {"", &negative, EDITA_ERROR_ARGUMENT, "the option timeout_ms is -5: 0 (none) or more"},
      {"\xff", nullptr, EDITA_ERROR_ENCODING, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Error != nullptr ? c.Error : c.Title);
    edita_dialog* dialog = reinterpret_cast<edita_dialog*>(&dialog);
    EXPECT_EQ(edita_begin(c.Title, "", c.Options, &dialog), c.Status);
    EXPECT_EQ(dialog, nullptr);
    if (c.Error != nullptr) {
      EXPECT_STREQ(edita_last_error(), c.Error);
    }
  }
  EXPECT_EQ(edita_begin("", "", nullptr, nullptr), EDITA_ERROR_ARGUMENT);
  EXPECT_EQ(edita_fd(nullptr), -1);
  EXPECT_EQ(edita_cancel(nullptr), EDITA_ERROR_ARGUMENT);
  EXPECT_EQ(edita_end(nullptr, nullptr, nullptr), EDITA_ERROR_ARGUMENT);
  // A script that cannot be read is found on the dialog's thread.
  edita_dialog* dialog = nullptr;
  ASSERT_EQ(edita_begin("", "", Script("bogus action\n"), &dialog), EDITA_OK);
  const TAnswer answer = WaitAndEnd(dialog);
  EXPECT_EQ(answer.Status, EDITA_ERROR_SCRIPT);
  EXPECT_EQ(answer.Text, std::nullopt);
  EXPECT_NE(answer.Error.find(":1: "), std::string::npos) << answer.Error;
}

// A call driven by a script runs on a backend of its own and gives the process back the one it
// had; the process's package path, which a host may have set, is the host's still.
TEST_F(CApiTest, AScriptedCallLeavesTheProcessAsItFoundIt) {
  const TEnvironment backend("EDITA_BACKEND", nullptr);
  Feed([](Win::THeadlessBackend& b) { b.PushKey(Win::VK_ESCAPE); });
  const Win::TBackend* mine = &Win::CurrentBackend();
  const std::vector<std::string> hostPath = {"/nonexistent/host-packages", "/nonexistent/more"};
  const std::vector<std::string> pathBefore = Vcl::PackagePath();
  Vcl::SetPackagePath(hostPath);
  const TAnswer scripted = Call("", "abc", Script("type d\nkey Return\n"));
  EXPECT_EQ(scripted.Status, EDITA_OK) << scripted.Error;
  EXPECT_EQ(scripted.Text, "abcD");
  ASSERT_TRUE(Win::HasBackend());
  EXPECT_EQ(&Win::CurrentBackend(), mine);
  EXPECT_EQ(Vcl::PackagePath(), hostPath);
  // The host's backend serves the next call that names none, and stays the host's.
  const TAnswer plain = Call("", "abc", nullptr);
  EXPECT_EQ(plain.Status, EDITA_OK) << plain.Error;
  EXPECT_EQ(plain.Ending, EDITA_LEFT);
  EXPECT_EQ(edita_shutdown(), EDITA_OK);
  EXPECT_EQ(Win::HasBackend() ? &Win::CurrentBackend() : nullptr, mine);
  Vcl::SetPackagePath(pathBefore);
}

// Each thread reads the message of its own last call.
TEST_F(CApiTest, LastErrorIsTheCallingThreadsOwn) {
  EXPECT_EQ(Call("", "✓", nullptr).Status, EDITA_ERROR_ENCODING);
  std::string seen = "unset";
  std::thread([&] { seen = edita_last_error(); }).join();
  EXPECT_EQ(seen, "");
  EXPECT_NE(std::string(edita_last_error()).find("U+2713"), std::string::npos);
}

TEST_F(CApiTest, VersionAndOptionDefaults) {
  EXPECT_STREQ(edita_version(), EDITA_VERSION);
  edita_options options;
  std::memset(&options, 0x5A, sizeof options);
  edita_options_init(&options);
  EXPECT_EQ(options.size, sizeof(edita_options));
  EXPECT_EQ(options.backend, nullptr);
  EXPECT_EQ(options.script, nullptr);
  EXPECT_EQ(options.timeout_ms, 0);
  EXPECT_EQ(options.speech, nullptr);
  for (const char* reserved : options.reserved) EXPECT_EQ(reserved, nullptr);
  EXPECT_EQ(options.flags, 0u);
}

// The options of libedita.so.1 as the first programs built against it laid them out
// (first_options.h): the reserved fields keep the places of those they replaced.
static_assert(sizeof(edita_options) > sizeof(first_options));
// Later fields follow them.
static_assert(offsetof(edita_options, parent) >= sizeof(first_options));
static_assert(offsetof(edita_options, speech) == offsetof(first_options, speech));
static_assert(offsetof(edita_options, reserved) == offsetof(first_options, title_name));
static_assert(offsetof(edita_options, flags) == offsetof(first_options, flags));

// The fields and flag bits that were once the edita program's are reserved: set, they change
// nothing of the call.
TEST_F(CApiTest, ReservedFieldsAndFlagsAreNotRead) {
  const TEnvironment backend("EDITA_BACKEND", nullptr);
  struct TCase {
    const char* Name;
    const char* Text;
    std::function<void(edita_options&)> Set;
    edita_status Status;
    const char* Message;  // where the message starts
  };
  const TCase cases[] = {
      {"a name for the text", "ā", [](edita_options& o) { o.reserved[1] = "--text"; }, EDITA_ERROR_ENCODING,
       "the text: at byte 0"},
      {"a script's text", "x", [](edita_options& o) { o.reserved[2] = "key Return\n"; o.backend = "headless"; },
       EDITA_OK, ""},
      {"bits once the program's", "", [](edita_options& o) { o.backend = "vnc"; o.flags = 4u | 8u; },
       EDITA_ERROR_ARGUMENT, "the option backend names no backend: 'vnc'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    edita_options options;
    edita_options_init(&options);
    c.Set(options);
    const TAnswer a = Call("", c.Text, &options);
    EXPECT_EQ(a.Status, c.Status) << a.Error;
    EXPECT_EQ(a.Error.rfind(c.Message, 0), 0u) << a.Error;
    if (c.Status == EDITA_OK) {
      EXPECT_EQ(a.Ending, EDITA_CLOSED);  // no script: the headless dialog closed at once
    }
  }
}

// The idle timeout, in the headless clock's milliseconds: the existing text and its own ending.
TEST_F(CApiTest, TheIdleTimeoutEndsTheDialogWithTheExistingText) {
  struct TCase {
    const char* Script;
    int TimeoutMs;
    const char* Result;
    edita_ending Ending;
  };
  const TCase cases[] = {
      {"type ab\nwait 2000\n", 1500, "x", EDITA_TIMED_OUT},
      {"wait 1000\ntype ab\nwait 1000\nkey Return\n", 1500, "xAb", EDITA_ENTERED},
      {"wait 100000\nkey Escape\n", 0, "x", EDITA_LEFT},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Script);
    edita_options options = *Script(c.Script);
    options.timeout_ms = c.TimeoutMs;
    const TAnswer a = Call("", "x", &options);
    EXPECT_EQ(a.Status, EDITA_OK) << a.Error;
    EXPECT_EQ(a.Text, c.Result);
    EXPECT_EQ(a.Ending, c.Ending);
  }
}

// EDITA_PACKAGE_PATH's folders come first, and the runtime's own follow, where the build tree's
// packages are: a path that holds nothing does not hide them.
TEST_F(CApiTest, RuntimePackagePathFindsThePackageBesideTheRuntime) {
  const TEnvironment path("EDITA_PACKAGE_PATH", "/nonexistent/edita");
  // The script is read before the package is looked for.
  TAnswer a = Call("", "abc", Script("jump\n"));
  EXPECT_EQ(a.Status, EDITA_ERROR_SCRIPT) << a.Error;
  a = Call("", "abc", Script("key Return\n"));
  EXPECT_EQ(a.Status, EDITA_OK) << a.Error;
  EXPECT_EQ(a.Text, "abc");
}

TEST_F(CApiTest, PackageInfoAndApplicationName) {
  char* info = nullptr;
  ASSERT_EQ(edita_package_info(&info), EDITA_OK) << edita_last_error();
  const std::string text = info;
  edita_free(info);
  EXPECT_EQ(text.rfind("Pkg_Lum00731 (", 0), 0u) << text;
  EXPECT_NE(text.find("\n  language 0x0416, code page 1252\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  FileVersion: " EDITA_VERSION ".0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  requires: _dll\n"), std::string::npos) << text;
  EXPECT_EQ(edita_package_info(nullptr), EDITA_ERROR_ARGUMENT);

  const std::string before(Win::ApplicationName());
  EXPECT_EQ(edita_set_application_name("kiosk"), EDITA_OK);
  EXPECT_EQ(Win::ApplicationName(), "kiosk");
  EXPECT_EQ(edita_set_application_name(nullptr), EDITA_ERROR_ARGUMENT);
  EXPECT_EQ(Win::ApplicationName(), "kiosk");
  Win::SetApplicationName(before);
}

}  // namespace
