// The module's exported service: one modal text-entry dialog per call.
#pragma once

#include <cstdint>

#include "vcl/String.h"

namespace Cli_Lum00731 {

class TfrmEdiTexto;

// The editor window of the current call, or null.
extern TfrmEdiTexto* frmEdiTexto;
// A dialog has been prepared and its window has not yet closed.
extern bool boCriado;

// Shows the editor modally with Titulo and the existing Texto; returns Texto followed by the
// typed text when the user confirms, Texto when the user leaves, and the empty string when the
// window was closed in any other way. The three integers are passed to InicializaForm.
Vcl::String EditaTexto(const Vcl::String& Titulo, const Vcl::String& Texto, std::int32_t a,
                       std::int32_t b, std::int32_t c);

void InitializeModule();
void FinalizeModule();

}  // namespace Cli_Lum00731

// The same function under its plain name, for hosts that look it up by "EditaTexto".
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" Vcl::String EditaTexto(const Vcl::String& Titulo, const Vcl::String& Texto,
                                  std::int32_t a, std::int32_t b, std::int32_t c);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
