/* The C host of the README, C99 against the installed edita.h through pkg-config (edita-c):
 * shows the dialog on the display and prints how it ended and the result.
 *   dialog_host TITLE TEXT */
#include <stdio.h>

#include "edita.h"

int main(int argc, char** argv) {
  static const char* const endings[] = {"ENTERED", "LEFT", "CLOSED", "TIMED_OUT"};
  char* text = NULL;
  edita_ending ending;
  if (argc != 3) {
    fprintf(stderr, "usage: dialog_host TITLE TEXT\n");
    return 2;
  }
  if (edita_edit_text(argv[1], argv[2], NULL, &text, &ending) != EDITA_OK) {
    fprintf(stderr, "dialog_host: %s\n", edita_last_error());
    return 1;
  }
  printf("%s\n%s\n", endings[ending], text);
  edita_free(text);
  return 0;
}
