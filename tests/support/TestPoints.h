// Where tests and benchmarks aim the pointer: the centre of a control, as a finger lands on it.
#pragma once

#include <optional>
#include <string_view>

#include "vcl/TControl.h"

namespace TestPoints {

// The centre of a control, in its parent's client coordinates.
inline Win::TPoint CentreOf(const Vcl::TControl& control) {
  return {control.Left() + control.Width() / 2, control.Top() + control.Height() / 2};
}

// The centre of the control of that name on a form; nothing when the form has no such control.
inline std::optional<Win::TPoint> CentreOf(const Vcl::TComponent& form, std::string_view name) {
  const auto* control = dynamic_cast<const Vcl::TControl*>(form.FindComponent(name));
  if (control == nullptr) return std::nullopt;
  return CentreOf(*control);
}

}  // namespace TestPoints
