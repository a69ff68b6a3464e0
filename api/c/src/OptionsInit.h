// edita_options_init's one body, and the size of the options' first layout, for the exported
// versions of edita_options_init (OptionsInit.cpp).
#pragma once

#include <cstddef>

#include "edita/edita.h"

namespace EditaInterface {

// Sets the first `size` bytes of *options to the defaults and options->size to size.
void InitOptions(edita_options* options, std::size_t size);

// sizeof(edita_options) as the first release of libedita.so.1 laid it out: through `flags`.
inline constexpr std::size_t kFirstOptionsSize =
    (offsetof(edita_options, flags) + sizeof(unsigned) + alignof(edita_options) - 1) / alignof(edita_options) *
    alignof(edita_options);

}  // namespace EditaInterface
