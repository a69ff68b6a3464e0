// The runtime's own control classes, registered before the first class is looked up by name.
#pragma once

namespace Vcl {

void RegisterRuntimeClasses();

}  // namespace Vcl
