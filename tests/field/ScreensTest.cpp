// edita on the screens kiosks really have, each case on an X server of its own: small screens,
// a desktop resolution setting, 16-bit colour, a server without shared memory. The window fits
// the screen, centred; a click lands on the key drawn there; the colours are those of 24-bit
// colour within one step of the screen's; and nothing is printed where a fallback is normal.
#include <cmath>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "FieldCase.h"
#include "support/x11/TDesktopDpi.h"

namespace Field {
namespace {

struct TScreenCase {
  const char* Name;
  const char* Backend;
  std::vector<std::string> Arguments;  // Xvfb's
  const char* Dpi;                     // Xft.dpi, or none
  int ScreenWidth, ScreenHeight;
  double Scale;    // the dialog's, as it must open
  bool Colours16;  // 16-bit colour: compared with 24-bit colour
};

void PrintTo(const TScreenCase& c, std::ostream* out) { *out << c.Name; }

const TScreenCase kScreens[] = {
    {"x11_640x480", "x11", {"-screen", "0", "640x480x24"}, nullptr, 640, 480, 640.0 / 751, false},
    {"sdl_640x480", "sdl", {"-screen", "0", "640x480x24"}, nullptr, 640, 480, 640.0 / 751, false},
    {"x11_1280x800_dpi192", "x11", {"-screen", "0", "1280x800x24"}, "192", 1280, 800, 1.5, false},
    {"x11_depth16", "x11", {"-screen", "0", "1280x800x16"}, nullptr, 1280, 800, 1.0, true},
    {"x11_depth16_without_mit_shm",
     "x11",
     {"-screen", "0", "1280x800x16", "-extension", "MIT-SHM"},
     nullptr,
     1280,
     800,
     1.0,
     true},
    {"x11_without_mit_shm",
     "x11",
     {"-screen", "0", "1280x800x24", "-extension", "MIT-SHM"},
     nullptr,
     1280,
     800,
     1.0,
     false},
    {"sdl_without_mit_shm",
     "sdl",
     {"-screen", "0", "1280x800x24", "-extension", "MIT-SHM"},
     nullptr,
     1280,
     800,
     1.0,
     false},
};

// Points of the dialog whose colours are compared: the title bar's gradient, keys, the edit
// line, the background between keys.
const std::pair<int, int> kProbes[] = {{5, 5},     {375, 10},  {740, 30}, {44, 209}, {104, 259},
                                       {675, 357}, {300, 150}, {10, 440}, {74, 200}, {400, 300}};

class FieldScreenTest : public TFieldCase, public ::testing::WithParamInterface<TScreenCase> {
 protected:
  // Opens the dialog, checks where it is, reads the probes' colours and closes it with a click
  // and Return; the colours, empty on failure.
  std::vector<unsigned long> OpenMeasureAndType(const TScreenCase& c, const std::vector<std::string>& arguments) {
    std::vector<unsigned long> colours;
    if (!StartServer(arguments)) {
      ADD_FAILURE() << "Xvfb did not start: " << (FServer ? FServer->Log() : "");
      return colours;
    }
    std::optional<TDesktopDpi> dpi;
    if (c.Dpi != nullptr) dpi.emplace(c.Dpi);
    const std::string title = Title(std::to_string(arguments.size()));
    const TXWindowId dialog = StartEdita(c.Backend, title);
    if (!dialog) {
      ADD_FAILURE() << "no dialog: " << FinishProgram().Err;
      return colours;
    }
    const std::optional<TGeometry> window = GeometryOf(dialog);
    if (!window) return colours;
    // The whole window on the screen, centred, at the scale that makes it fit.
    const int width = static_cast<int>(std::lround(kDialogWidth * c.Scale));
    const int height = static_cast<int>(std::lround(kDialogHeight * c.Scale));
    EXPECT_NEAR(window->Width, width, 1);
    EXPECT_NEAR(window->Height, height, 1);
    EXPECT_GE(window->X, 0);
    EXPECT_GE(window->Y, 0);
    EXPECT_LE(window->X + window->Width, c.ScreenWidth);
    EXPECT_LE(window->Y + window->Height, c.ScreenHeight);
    EXPECT_NEAR(window->X, (c.ScreenWidth - window->Width) / 2, 1);
    EXPECT_NEAR(window->Y, (c.ScreenHeight - window->Height) / 2, 1);

    // Input once the dialog has the keyboard, as a person starts typing once it is up.
    EXPECT_TRUE(WaitFor([&] { return FocusWindow() == dialog; })) << "the dialog never took the keyboard";
    const TPlacement placed = Placed(*window, c.Scale);
    Xdotool("mousemove 0 0");
    for (const auto& [x, y] : kProbes) {
      const auto [sx, sy] = OnScreenAt(placed, x, y);
      colours.push_back(ScreenPixel(sx, sy));
    }
    // A click on the key drawn there types it; Return confirms.
    ClickKey(placed, "sbtq");
    Xdotool("key Return");
    const TRun run = FinishProgram();
    EXPECT_FALSE(run.Hung);
    EXPECT_EQ(run.Status, 0) << run.Err;
    EXPECT_EQ(run.Out, "Pedido: Q\n");
    // Nothing on standard error: no "extension missing", no shared memory refused.
    EXPECT_EQ(run.Err, "");
    return colours;
  }
};

TEST_P(FieldScreenTest, DialogFitsCentredTakesClicksAndShowsItsColours) {
  const TScreenCase& c = GetParam();
  const std::vector<unsigned long> shown = OpenMeasureAndType(c, c.Arguments);
  if (!c.Colours16 || HasFailure()) return;
  // The same dialog in 24-bit colour: each channel within one step of the screen's (5 bits of
  // red and blue, 6 of green).
  FServer.reset();
  const std::vector<unsigned long> full = OpenMeasureAndType(
      {c.Name, c.Backend, {}, nullptr, c.ScreenWidth, c.ScreenHeight, c.Scale, false},
      {"-screen", "0", std::to_string(c.ScreenWidth) + "x" + std::to_string(c.ScreenHeight) + "x24"});
  ASSERT_EQ(shown.size(), full.size());
  // The probes see the dialog, not one flat colour.
  EXPECT_GT(std::set<unsigned long>(full.begin(), full.end()).size(), 3u);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE("probe at " + std::to_string(kProbes[i].first) + "," + std::to_string(kProbes[i].second));
    ASSERT_NE(shown[i], ~0ul);
    ASSERT_NE(full[i], ~0ul);
    const auto channel = [](unsigned long rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); };
    EXPECT_LE(std::abs(channel(shown[i], 16) - channel(full[i], 16)), 255 / 31 + 1)
        << std::hex << shown[i] << " " << full[i];
    EXPECT_LE(std::abs(channel(shown[i], 8) - channel(full[i], 8)), 255 / 63 + 1)
        << std::hex << shown[i] << " " << full[i];
    EXPECT_LE(std::abs(channel(shown[i], 0) - channel(full[i], 0)), 255 / 31 + 1)
        << std::hex << shown[i] << " " << full[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, FieldScreenTest, ::testing::ValuesIn(kScreens),
                         [](const ::testing::TestParamInfo<TScreenCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace Field
