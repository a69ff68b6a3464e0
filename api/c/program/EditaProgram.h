// The C interface's private entry point for the edita program: edita_edit_text with what only
// that program asks of a call. It is linked into edita with the interface's objects and is not
// exported by libedita.so.1.
#pragma once

#include "edita/edita.h"

namespace EditaProgram {

// What edita adds to a call's options.
struct TProgramCall {
  // What the messages call the title and the text: the program's option names ("--title").
  // Null: "the title", "the text".
  const char* TitleName = nullptr;
  const char* TextName = nullptr;
  // The script's text itself, in place of reading the file options.script, which then only names
  // it in the messages (standard input read by the program). Null: read the file.
  const char* ScriptText = nullptr;
  // The backend is chosen and started as the platform does for its own programs: a name no
  // backend has is "unknown backend 'NAME': choose ...", and a backend that cannot start is said
  // in the platform's words with its advice (EDITA_ERROR_NO_DISPLAY, or EDITA_ERROR_BACKEND for
  // a cause other than the display).
  bool PlatformBackend = false;
};

// edita_edit_text with the program's additions; edita_edit_text is this with none.
edita_status EditText(const char* title, const char* text, const edita_options* options, const TProgramCall& call,
                      char** result, edita_ending* ending);

}  // namespace EditaProgram
