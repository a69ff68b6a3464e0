// The outputs and their listeners: wl_output's geometry, mode and scale, xdg-output's logical
// size. The listeners only store numbers, so none of them can fail.
#include "backends/wayland/TWaylandOutputs.h"

#include <wayland-client.h>

#include <algorithm>
#include <cmath>

#include "xdg-output-unstable-v1-client-protocol.h"

namespace Win {
namespace {

using TOutput = TWaylandOutputs::TOutput;

// data is the TOutput given to add_listener. libwayland keeps that bare pointer and checks
// nothing, so the TOutput must stay at one address for as long as its proxies live.
TOutput& OutputOf(void* data) { return *static_cast<TOutput*>(data); }

void OutputGeometry(void* data, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                    std::int32_t, const char*, const char*, std::int32_t transform) noexcept {
  OutputOf(data).Transform = transform;
}

void OutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width,
                std::int32_t height, std::int32_t) noexcept {
  // A compositor may also list modes that are not in use. Without this test the last one listed
  // would overwrite the size of the current one.
  if ((flags & WL_OUTPUT_MODE_CURRENT) == 0) return;
  OutputOf(data).ModeWidth = width;
  OutputOf(data).ModeHeight = height;
}

void OutputDone(void*, wl_output*) noexcept {}

void OutputScale(void* data, wl_output*, std::int32_t factor) noexcept {
  // Scale is used as a divisor, so a factor of 0 or less is stored as 1.
  OutputOf(data).Scale = std::max(1, factor);
}

void OutputText(void*, wl_output*, const char*) noexcept {}

// AddOutput binds at version 3 at most, and name and description arrive from version 4 on. They
// are filled all the same, because libwayland aborts on an event whose entry is null.
constexpr wl_output_listener kOutputListener = {
    .geometry = &OutputGeometry,
    .mode = &OutputMode,
    .done = &OutputDone,
    .scale = &OutputScale,
    .name = &OutputText,
    .description = &OutputText,
};

void XdgPosition(void*, zxdg_output_v1*, std::int32_t, std::int32_t) noexcept {}

void XdgSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) noexcept {
  OutputOf(data).LogicalWidth = width;
  OutputOf(data).LogicalHeight = height;
}

void XdgDone(void*, zxdg_output_v1*) noexcept {}

void XdgText(void*, zxdg_output_v1*, const char*) noexcept {}

constexpr zxdg_output_v1_listener kXdgOutputListener = {
    .logical_position = &XdgPosition,
    .logical_size = &XdgSize,
    .done = &XdgDone,
    .name = &XdgText,
    .description = &XdgText,
};

}  // namespace

TOutput::~TOutput() {
  if (Xdg != nullptr) zxdg_output_v1_destroy(Xdg);
  if (Proxy == nullptr) return;
  // A release request tells the compositor that the output is no longer used. An older wl_output
  // has no such request, so only the client's side of it is freed.
  if (wl_output_get_version(Proxy) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
    wl_output_release(Proxy);
  else
    wl_output_destroy(Proxy);
}

// Without a size from xdg-output, the mode is turned by the transform and divided by the integer
// scale. A 3840x2160 mode with Transform 1 and Scale 2 gives 1080x1920. Before any mode has
// arrived the result is 0x0.
std::pair<int, int> TOutput::Logical() const {
  if (LogicalWidth > 0 && LogicalHeight > 0) return {LogicalWidth, LogicalHeight};
  const bool turned = (Transform & 1) != 0;  // 90 and 270 degrees, flipped or not
  const int w = turned ? ModeHeight : ModeWidth;
  const int h = turned ? ModeWidth : ModeHeight;
  return {w / std::max(1, Scale), h / std::max(1, Scale)};
}

double TOutput::DeviceScale() const {
  const bool turned = (Transform & 1) != 0;
  const int w = turned ? ModeHeight : ModeWidth;
  // The logical size is in whole units, so the bare quotient is slightly off. Rounding to 120ths,
  // the unit of the fractional-scale protocol, restores the scale: 2560 over 1707 is 179.96 of
  // them, rounded to 180, which gives 1.5.
  if (LogicalWidth > 0 && w > 0) return std::round(120.0 * w / LogicalWidth) / 120.0;
  return std::max(1, Scale);
}

void TWaylandOutputs::AddOutput(wl_registry* registry, std::uint32_t name, std::uint32_t version) {
  auto output = std::make_unique<TOutput>();
  output->Name = name;
  output->Proxy = static_cast<wl_output*>(
      wl_registry_bind(registry, name, &wl_output_interface, std::min(version, 3u)));
  // The listener gets the address of the heap object, not of the vector's element, so it stays
  // valid when FOutputs grows or loses another entry. The fields keep their defaults until a later
  // dispatch delivers the events.
  wl_output_add_listener(output->Proxy, &kOutputListener, output.get());
  if (FManager != nullptr) AddXdgOutput(*output);
  FOutputs.push_back(std::move(output));
}

void TWaylandOutputs::BindManager(wl_registry* registry, std::uint32_t name,
                                  std::uint32_t version) {
  // A second manager is ignored, since replacing the first would leak its proxy.
  if (FManager != nullptr) return;
  FManager = static_cast<zxdg_output_manager_v1*>(
      wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, std::min(version, 3u)));
  // Outputs the compositor announced before the manager: their logical size too, or their
  // fractional scale would go unseen.
  for (auto& output : FOutputs)
    if (output->Xdg == nullptr) AddXdgOutput(*output);
}

void TWaylandOutputs::AddXdgOutput(TOutput& output) {
  // Needs FManager and output.Proxy to be set. It must run once per output, as a second call would
  // overwrite Xdg and leak the earlier object; BindManager tests Xdg for that reason.
  output.Xdg = zxdg_output_manager_v1_get_xdg_output(FManager, output.Proxy);
  zxdg_output_v1_add_listener(output.Xdg, &kXdgOutputListener, &output);
}

wl_output* TWaylandOutputs::Remove(std::uint32_t name) {
  const auto found = std::find_if(FOutputs.begin(), FOutputs.end(),
                                  [name](const auto& o) { return o->Name == name; });
  if (found == FOutputs.end()) return nullptr;
  // The pointer is read before the erase, whose TOutput destructor destroys the proxy.
  wl_output* proxy = (*found)->Proxy;
  FOutputs.erase(found);
  return proxy;
}

void TWaylandOutputs::Clear() {
  FOutputs.clear();
  if (FManager != nullptr) zxdg_output_manager_v1_destroy(FManager);
  // Nulling the manager lets Clear run again, as the destructor does after an explicit call, and
  // lets BindManager bind a new one.
  FManager = nullptr;
}

const TOutput* TWaylandOutputs::Find(const wl_output* proxy) const {
  for (const auto& output : FOutputs)
    if (output->Proxy == proxy) return output.get();
  return nullptr;
}

}  // namespace Win
