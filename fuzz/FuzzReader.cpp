// Window resources of any shape read into a small form class: the reader either builds the
// components or raises EReadError; it never crashes, leaks or hangs, and a failed read leaves
// nothing behind that the form's destruction does not free.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "vcl/Reader.h"
#include "vcl/TBevel.h"
#include "vcl/TForm.h"
#include "vcl/TLabel.h"
#include "vcl/TShape.h"

namespace {

using namespace Vcl;

// Fields named as the editor window's are, so that cut-down copies of its resource read in full.
class TFuzzForm : public TForm {
  VCL_CLASS(TFuzzForm)

 public:
  explicit TFuzzForm(TComponent* owner) : TForm(owner) {}

  TShape* blsBorda = nullptr;
  TBevel* Bevel1 = nullptr;
  TLabel* lblTexto = nullptr;
  TLabel* lblTitulo = nullptr;
  int Presses = 0;

  void FormKeyPress(TObject*, char&) { ++Presses; }
  void FormCreate(TObject*) {}
};

const TClassInfo& TFuzzForm::StaticClass() {
  static const TClassInfo info{
      "TFuzzForm",
      &TForm::StaticClass(),
      nullptr,
      {},
      {VCL_FIELD(TFuzzForm, blsBorda), VCL_FIELD(TFuzzForm, Bevel1), VCL_FIELD(TFuzzForm, lblTexto),
       VCL_FIELD(TFuzzForm, lblTitulo)},
      {VCL_METHOD(TFuzzForm, FormKeyPress), VCL_METHOD(TFuzzForm, FormCreate)},
  };
  return info;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  TFuzzForm form(nullptr);
  try {
    ReadComponentText(form, text, "FUZZ");
  } catch (const Exception&) {
    return 0;
  }
  // A handler bound by the resource is a working call into the form.
  if (form.OnKeyPress) {
    char key = 'a';
    form.OnKeyPress(&form, key);
    if (form.Presses != 1) __builtin_trap();
  }
  return 0;
}
