// The module's exported service: one modal text-entry dialog per call.
#pragma once

#include <cstdint>

#include "EditorEntries.h"
#include "vcl/String.h"

namespace Cli_Lum00731 {

class TfrmEdiTexto;

// The editor window of the current call, or null.
extern TfrmEdiTexto* frmEdiTexto;
// A dialog has been prepared and its window has not yet closed.
extern bool boCriado;

// How a call of EditaTextoEx ended, as the package's loaders see it too.
using TEnding = EditorEntries::TEnding;

// Shows the editor modally with Titulo and the existing Texto; returns Texto followed by the
// typed text when the user confirms, Texto when the user leaves, and the empty string when the
// window was closed in any other way. The three integers are passed to InicializaForm.
Vcl::String EditaTexto(const Vcl::String& Titulo, const Vcl::String& Texto, std::int32_t a,
                       std::int32_t b, std::int32_t c);
// The same dialog, also saying how it ended; EditaTexto is this with the ending dropped. Ending
// is written when the call returns, not when it raises. With TempoLimiteMs > 0 the dialog ends
// after that many milliseconds without a key or a press, as the exit key ends it (TimedOut).
Vcl::String EditaTextoEx(const Vcl::String& Titulo, const Vcl::String& Texto, std::int32_t a,
                         std::int32_t b, std::int32_t c, TEnding& Ending, std::int32_t TempoLimiteMs = 0);

void InitializeModule();
void FinalizeModule();

}  // namespace Cli_Lum00731

// The same functions under their plain names, for hosts that look them up by "EditaTexto" and
// "EditaTextoEx". EditaTextoEx writes the ending's value (TEnding) to *comoTerminou unless it
// is null; EditaTextoComLimite is EditaTextoEx with the idle timeout in milliseconds (0: none).
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wreturn-type-c-linkage"
#endif
extern "C" Vcl::String EditaTexto(const Vcl::String& Titulo, const Vcl::String& Texto,
                                  std::int32_t a, std::int32_t b, std::int32_t c);
extern "C" Vcl::String EditaTextoEx(const Vcl::String& Titulo, const Vcl::String& Texto,
                                    std::int32_t a, std::int32_t b, std::int32_t c,
                                    std::int32_t* comoTerminou);
extern "C" Vcl::String EditaTextoComLimite(const Vcl::String& Titulo, const Vcl::String& Texto,
                                           std::int32_t a, std::int32_t b, std::int32_t c,
                                           std::int32_t tempoLimiteMs, std::int32_t* comoTerminou);
#if defined(__clang__)
#pragma clang diagnostic pop
#endif

// The package's entry points for the programs that load it by name (EditorEntries.h).
extern "C" const EditorEntries::TEntries* EditorEntryPoints();
