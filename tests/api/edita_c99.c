/* A host written in C99 against edita.h alone: shows the dialog and prints how it ended and the
 * text, or the status's name and the message; its exit status is the status.
 *   edita_c99 [--backend NAME] [--script FILE] [--title TEXT] [--text TEXT] */
#include <stdio.h>
#include <string.h>

#include "edita/edita.h"

/* The program makes one dialog call. main turns name and value pairs into an options struct, hands
   it to edita_edit_text, and reports success on standard output or failure on standard error. The
   two lookup functions give the words printed there, which CProgramTest compares literally, so
   changing a word breaks that test. */
static const char* StatusName(edita_status status) {
  switch (status) {
    case EDITA_OK: return "OK";
    case EDITA_ERROR_ARGUMENT: return "ARGUMENT";
    case EDITA_ERROR_NO_DISPLAY: return "NO_DISPLAY";
    case EDITA_ERROR_PACKAGE: return "PACKAGE";
    case EDITA_ERROR_ENCODING: return "ENCODING";
    case EDITA_ERROR_DIALOG: return "DIALOG";
    case EDITA_ERROR_BUSY: return "BUSY";
    case EDITA_ERROR_SCRIPT: return "SCRIPT";
    case EDITA_ERROR_NO_MEMORY: return "NO_MEMORY";
    case EDITA_ERROR_SCRIPT_BACKEND: return "SCRIPT_BACKEND";
    case EDITA_SCRIPT_LEFT_OPEN: return "SCRIPT_LEFT_OPEN";
    case EDITA_ERROR_SCRIPT_ACTION: return "SCRIPT_ACTION";
    case EDITA_ERROR_BACKEND: return "BACKEND";
  }
  /* Reached by a value with no case above, so the caller's %s still gets a string. */
  return "?";
}

static const char* EndingName(edita_ending ending) {
  switch (ending) {
    case EDITA_ENTERED: return "ENTERED";
    case EDITA_LEFT: return "LEFT";
    case EDITA_CLOSED: return "CLOSED";
    case EDITA_TIMED_OUT: return "TIMED_OUT";
  }
  return "?";
}

int main(int argc, char** argv) {
  const char* title = NULL;
  const char* text = NULL;
  edita_options options;
  char* result = NULL;
  edita_ending ending = EDITA_CLOSED;
  edita_status status;
  int i;

  edita_options_init(&options);
  /* Stepping by pairs keeps argv[i + 1] in range. With argc 5, i goes 1, 3, 5 and ends equal to
     argc; with argc 4, the name at 3 has no value and i stops there. An unknown name also leaves i
     short of argc. */
  for (i = 1; i + 1 < argc; i += 2) {
    if (strcmp(argv[i], "--backend") == 0) {
      /* The options point into argv, which lasts as long as the program. */
      options.backend = argv[i + 1];
    } else if (strcmp(argv[i], "--script") == 0) {
      options.script = argv[i + 1];
    } else if (strcmp(argv[i], "--title") == 0) {
      title = argv[i + 1];
    } else if (strcmp(argv[i], "--text") == 0) {
      text = argv[i + 1];
    } else {
      break;
    }
  }
  if (i != argc) {
    fprintf(stderr, "usage: edita_c99 [--backend NAME] [--script FILE] [--title TEXT] [--text TEXT]\n");
    return 100;
  }

  status = edita_edit_text(title, text, &options, &result, &ending);
  if (status != EDITA_OK) {
    fprintf(stderr, "%s: %s\n", StatusName(status), edita_last_error());
    return (int)status;
  }
  printf("%s\n%s\n", EndingName(ending), result);
  /* The text is the library's allocation, so it goes back through edita_free, after the printf
     that reads it. */
  edita_free(result);
  /* From here the exit status is the shutdown's: a failure is nonzero even though the ending and
     text are already printed. */
  status = edita_shutdown();
  if (status != EDITA_OK) fprintf(stderr, "shutdown %s (libedita %s): %s\n", StatusName(status), edita_version(), edita_last_error());
  return (int)status;
}
