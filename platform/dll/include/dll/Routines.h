// The shared package's routines for windows and strings.
#pragma once

#include "vcl/String.h"

namespace Vcl {
class TComponent;
}

namespace Dll {

// Translates the captions of the window and of the components it owns into the user's
// language through the package's message catalogue; leaves them as they are when no
// catalogue is installed for that language.
void Trad(Vcl::TComponent* window);
// One text of the package's in the user's language, as Trad translates captions.
Vcl::String TradTexto(const Vcl::String& text);

// True when the string holds no text: empty, or only blanks and control characters.
bool EmptyString(const Vcl::String& s);

}  // namespace Dll
