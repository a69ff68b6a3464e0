#include "EditaTexto.h"

#include "TfrmEdiTexto.h"
#include "vcl/TScreen.h"

namespace Cli_Lum00731 {

TfrmEdiTexto* frmEdiTexto = nullptr;
bool boCriado = false;

namespace {
// True while a call runs its dialog; a call made meanwhile (host code inside the modal loop)
// must not touch the window the outer call is using.
bool inDialog = false;
}  // namespace

String EditaTexto(const String& Titulo, const String& Texto, std::int32_t a, std::int32_t b,
                  std::int32_t c) {
  if (inDialog) return Texto;
  inDialog = true;
  Screen->SetCursor(crHourGlass);

  // Every way out destroys the window, clears the globals and gives the host its cursor back,
  // so the next call starts afresh even after an exception.
  TWeakRef<TfrmEdiTexto> window;
  struct TCallScope {
    TWeakRef<TfrmEdiTexto>& Window;
    ~TCallScope() {
      TfrmEdiTexto* alive = Window.Get();
      if (frmEdiTexto != alive) frmEdiTexto = alive;  // destroyed behind the global's back
      FreeAndNil(frmEdiTexto);
      boCriado = false;
      Screen->SetCursor(crDefault);
      inDialog = false;
    }
  } scope{window};

  if (!boCriado || frmEdiTexto == nullptr) {
    if (frmEdiTexto == nullptr) frmEdiTexto = new TfrmEdiTexto(nullptr);
    // Watched from here on, so the clean-up destroys it also when its preparation raises.
    window = TWeakRef<TfrmEdiTexto>(frmEdiTexto);
    frmEdiTexto->InicializaForm(Titulo, Texto, a, b, c);
    boCriado = true;
  }
  window = TWeakRef<TfrmEdiTexto>(frmEdiTexto);
  frmEdiTexto->ShowModal();
  Screen->SetCursor(crDefault);
  TfrmEdiTexto* alive = window.Get();
  return alive ? alive->TextoRetorno : String();
}

void InitializeModule() {
  boCriado = false;
  RegisterClass(TfrmEdiTexto::StaticClass());
}

void FinalizeModule() { UnregisterClass(TfrmEdiTexto::StaticClass()); }

}  // namespace Cli_Lum00731

#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" Vcl::String EditaTexto(const Vcl::String& Titulo, const Vcl::String& Texto,
                                  std::int32_t a, std::int32_t b, std::int32_t c) {
  return Cli_Lum00731::EditaTexto(Titulo, Texto, a, b, c);
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
