/*
 * Converts between logical and device pixels with one fixed rounding for each purpose.
 */
#include "backends/common/Scale.h"

#include <algorithm>
#include <cmath>

namespace Win {

// 110 dpi is 1.146 times 96; in quarters 4.58 rounds to 5, giving 1.25.
double ScaleForDpi(double dpi) { return std::clamp(std::round(dpi / 96.0 * 4.0) / 4.0, 1.0, 4.0); }

int DevicePixels(int logical, double scale) { return static_cast<int>(std::lround(logical * scale)); }

int LogicalLength(int device, double scale) { return static_cast<int>(std::lround(device / scale)); }

// Floor keeps -0.5 in pixel -1, where truncation would give 0.
int LogicalPixel(double device, double scale) { return static_cast<int>(std::floor(device / scale)); }

}  // namespace Win
