/* A host built against the first edita.h, whose edita_options ended at `flags`: it is linked to
 * the first release's edita_options_init (version EDITA_1), which must fill no byte past that
 * struct, and its calls must work with the size it knows. The bytes after the struct are a
 * guard, checked untouched. Exits 0 when all holds, else prints what did not. */
#include <stdio.h>
#include <string.h>

#include "edita/edita.h"
#include "first_options.h"

void edita_options_init_first(struct first_options* options);
__asm__(".symver edita_options_init_first, edita_options_init@EDITA_1");

int main(void) {
  struct {
    struct first_options options;
    unsigned char guard[64];
  } host;
  size_t i;
  int failures = 0;
  char* result = NULL;
  edita_status status;
  edita_options current;

  memset(&host, 0xAA, sizeof host);
  edita_options_init_first(&host.options);
  for (i = 0; i < sizeof host.guard; ++i)
    if (host.guard[i] != 0xAA) {
      printf("byte %u past the first layout's options was written\n", (unsigned)i);
      ++failures;
      break;
    }
  if (host.options.size != sizeof host.options) {
    printf("size is %u, the first layout's is %u\n", (unsigned)host.options.size, (unsigned)sizeof host.options);
    ++failures;
  }
  if (host.options.backend != NULL || host.options.timeout_ms != 0 || host.options.flags != 0) {
    printf("the first layout's fields are not their defaults\n");
    ++failures;
  }
  /* The call reads what the host's size covers and gives the rest their defaults. */
  host.options.flags = EDITA_CHECK_ONLY;
  status = edita_edit_text("Title", "Text", (const edita_options*)&host.options, &result, NULL);
  if (status != EDITA_OK) {
    printf("a call with the first layout's options failed: %s\n", edita_last_error());
    ++failures;
  }
  edita_free(result);

  /* A host built now links the current one, which fills the whole of today's struct. */
  memset(&current, 0xAA, sizeof current);
  edita_options_init(&current);
  if (current.size != sizeof current || current.backend != NULL) {
    printf("the current edita_options_init left size %u\n", (unsigned)current.size);
    ++failures;
  }
  return failures == 0 ? 0 : 1;
}
