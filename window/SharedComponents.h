// What the editor window takes from the shared component package: its key and panel
// controls and its two routines.
#pragma once

#include "dll/Routines.h"
#include "dll/TBlendedBitBtn.h"
#include "dll/TBlendedShape.h"

namespace Cli_Lum00731 {

using Dll::EmptyString;
using Dll::TBlendedBitBtn;
using Dll::TBlendedShape;
using Dll::Trad;

}  // namespace Cli_Lum00731
