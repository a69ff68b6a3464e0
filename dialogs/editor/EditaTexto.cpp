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

String EditaTextoEx(const String& Titulo, const String& Texto, std::int32_t a, std::int32_t b,
                    std::int32_t c, TEnding& Ending, std::int32_t TempoLimiteMs) {
  if (inDialog) {
    Ending = TEnding::NotShown;
    return Texto;
  }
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
  frmEdiTexto->DefineTempoLimite(TempoLimiteMs);
  frmEdiTexto->ShowModal();
  Screen->SetCursor(crDefault);
  TfrmEdiTexto* alive = window.Get();
  // A window destroyed before it closed gives the empty string, as a system close does.
  Ending = alive ? alive->Ending : TEnding::Closed;
  return alive ? alive->TextoRetorno : String();
}

String EditaTexto(const String& Titulo, const String& Texto, std::int32_t a, std::int32_t b,
                  std::int32_t c) {
  TEnding ending = TEnding::Closed;
  return EditaTextoEx(Titulo, Texto, a, b, c, ending);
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

extern "C" Vcl::String EditaTextoEx(const Vcl::String& Titulo, const Vcl::String& Texto,
                                    std::int32_t a, std::int32_t b, std::int32_t c,
                                    std::int32_t* comoTerminou) {
  Cli_Lum00731::TEnding ending = Cli_Lum00731::TEnding::Closed;
  Vcl::String result = Cli_Lum00731::EditaTextoEx(Titulo, Texto, a, b, c, ending);
  if (comoTerminou != nullptr) *comoTerminou = static_cast<std::int32_t>(ending);
  return result;
}

extern "C" Vcl::String EditaTextoComLimite(const Vcl::String& Titulo, const Vcl::String& Texto,
                                           std::int32_t a, std::int32_t b, std::int32_t c,
                                           std::int32_t tempoLimiteMs, std::int32_t* comoTerminou) {
  Cli_Lum00731::TEnding ending = Cli_Lum00731::TEnding::Closed;
  Vcl::String result = Cli_Lum00731::EditaTextoEx(Titulo, Texto, a, b, c, ending, tempoLimiteMs);
  if (comoTerminou != nullptr) *comoTerminou = static_cast<std::int32_t>(ending);
  return result;
}
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

namespace {

Vcl::String EditText(const Vcl::String& title, const Vcl::String& text, std::int32_t timeoutMs,
                     EditorEntries::TEnding* ending) {
  Cli_Lum00731::TEnding ended = Cli_Lum00731::TEnding::Closed;
  Vcl::String result = Cli_Lum00731::EditaTextoEx(title, text, 0, 0, 0, ended, timeoutMs);
  if (ending != nullptr) *ending = ended;
  return result;
}

constexpr EditorEntries::TEntries kEntries{sizeof(EditorEntries::TEntries), EditorEntries::kVersion, &EditText};

}  // namespace

extern "C" const EditorEntries::TEntries* EditorEntryPoints() { return &kEntries; }
