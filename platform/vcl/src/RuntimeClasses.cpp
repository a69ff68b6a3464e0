/*
 * Registers five built-in classes by handing each one's static class information to RegisterClass,
 * in the order written below.
 */
#include "RuntimeClasses.h"

#include "vcl/TBevel.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TShape.h"
#include "vcl/TTimer.h"

namespace Vcl {

void RegisterRuntimeClasses() {
  RegisterClass(TLabel::StaticClass());
  RegisterClass(TShape::StaticClass());
  RegisterClass(TBevel::StaticClass());
  RegisterClass(TForm::StaticClass());
  RegisterClass(TTimer::StaticClass());
}

}  // namespace Vcl
