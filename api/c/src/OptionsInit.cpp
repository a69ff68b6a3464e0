// edita_options_init. The options grow at the end, and a program built against an earlier
// edita.h has a smaller struct: libedita.so.1 exports the first release's edita_options_init
// (version EDITA_1), which fills only the first layout, for the programs linked against it, and
// the current one (EDITA_1.1, the default a program links now) for the rest. Linked into a
// program with the interface's objects, it is the current one alone.
#include "OptionsInit.h"

#ifdef EDITA_VERSIONED_SYMBOLS

extern "C" __attribute__((visibility("default"))) void EditaOptionsInitFirst(edita_options* options) {
  EditaInterface::InitOptions(options, EditaInterface::kFirstOptionsSize);
}
__asm__(".symver EditaOptionsInitFirst, edita_options_init@EDITA_1");

extern "C" __attribute__((visibility("default"))) void EditaOptionsInitCurrent(edita_options* options) {
  EditaInterface::InitOptions(options, sizeof(edita_options));
}
__asm__(".symver EditaOptionsInitCurrent, edita_options_init@@EDITA_1.1");

#else

void edita_options_init(edita_options* options) { EditaInterface::InitOptions(options, sizeof(edita_options)); }

#endif
