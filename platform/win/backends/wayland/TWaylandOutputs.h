// The outputs (monitors) a Wayland compositor announces, with what wl_output and xdg-output
// tell of each: its mode, transform and integer scale, and its size in the compositor's units,
// from which a fractional scale follows. Outputs and the xdg-output manager may be announced
// in any order.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct wl_output;
struct wl_registry;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;

namespace Win {

class TWaylandOutputs {
 public:
  struct TOutput {
    std::uint32_t Name = 0;  // the global's
    wl_output* Proxy = nullptr;
    zxdg_output_v1* Xdg = nullptr;
    int Scale = 1;
    int ModeWidth = 0;  // device pixels, before the output's transform
    int ModeHeight = 0;
    std::int32_t Transform = 0;
    int LogicalWidth = 0;  // compositor units (xdg-output), 0 when not told
    int LogicalHeight = 0;

    TOutput() = default;
    TOutput(const TOutput&) = delete;
    TOutput& operator=(const TOutput&) = delete;
    ~TOutput();
    // The output's size in the compositor's units.
    std::pair<int, int> Logical() const;
    // Device pixels per compositor unit: the mode over the logical size where xdg-output
    // tells it (a fractional scale), else the integer scale.
    double DeviceScale() const;
  };

  TWaylandOutputs() = default;
  TWaylandOutputs(const TWaylandOutputs&) = delete;
  TWaylandOutputs& operator=(const TWaylandOutputs&) = delete;
  ~TWaylandOutputs() { Clear(); }

  // The globals, as the registry announces them.
  void AddOutput(wl_registry* registry, std::uint32_t name, std::uint32_t version);
  // Binds the xdg-output manager; every output known by then gets its xdg-output too.
  void BindManager(wl_registry* registry, std::uint32_t name, std::uint32_t version);
  // The output of that global, gone; its proxy (destroyed, for comparison only), or nullptr
  // when the global was none of them.
  wl_output* Remove(std::uint32_t name);
  void Clear();

  const TOutput* Find(const wl_output* proxy) const;
  // The first announced still there, or nullptr.
  const TOutput* First() const { return FOutputs.empty() ? nullptr : FOutputs.front().get(); }
  bool HasManager() const { return FManager != nullptr; }

 private:
  void AddXdgOutput(TOutput& output);

  std::vector<std::unique_ptr<TOutput>> FOutputs;
  zxdg_output_manager_v1* FManager = nullptr;
};

}  // namespace Win
