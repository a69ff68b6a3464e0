/* edita_options as the first release of libedita.so.1 laid it out, ending at `flags`: the struct
 * of a host built against the first edita.h, for the C host of that layout and the C++ tests of
 * where today's fields lie. Plain C. */
#ifndef EDITA_TESTS_FIRST_OPTIONS_H
#define EDITA_TESTS_FIRST_OPTIONS_H

#include <stddef.h>

struct first_options {
  size_t size;
  const char* backend;
  const char* script;
  int timeout_ms;
  const char* speech;
  const char* title_name;
  const char* text_name;
  const char* script_text;
  unsigned flags;
};

#endif
