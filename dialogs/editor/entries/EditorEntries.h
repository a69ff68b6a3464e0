// The boundary between the editor's package and the programs that load it by name (the C
// interface): how a dialog ends, and the one versioned table of entry points the package
// exports through EditorEntryPoints(). Included by the package and by its loaders, nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vcl/String.h"

namespace EditorEntries {

// How a dialog ended; every edge (the C interface's statuses and endings, the Python module,
// edita's exit status) maps these by a table of its own. The values are fixed: hosts in other
// languages receive them as plain integers.
enum class TEnding : std::int32_t {
  Entered = 0,   // Enter: the existing text followed by the typed text
  Left = 1,      // the exit key or Escape: the existing text
  Closed = 2,    // any other close (the system's close command, the window destroyed): ""
  TimedOut = 3,  // the idle timeout ran out: the existing text
  NotShown = 4,  // a dialog was already open: the existing text returned at once
};
inline constexpr std::size_t kEndingCount = 5;

// The package's entry points. A loader checks Version, and that Size reaches past every field
// it calls; fields are only ever added at the end, and a change of meaning is a new Version.
struct TEntries {
  std::uint32_t Size;     // sizeof(TEntries) as the package was built
  std::uint32_t Version;  // kVersion as the package was built
  // Shows the dialog modally with the title line and the existing text and returns the text it
  // gives back, writing how it ended to *ending (unless null) when it returns; with
  // timeoutMs > 0 it ends after that many milliseconds without input (TimedOut).
  Vcl::String (*EditText)(const Vcl::String& title, const Vcl::String& text, std::int32_t timeoutMs,
                          TEnding* ending);
};
inline constexpr std::uint32_t kVersion = 1;

// The package's one export of the table: extern "C" const TEntries* EditorEntryPoints().
inline constexpr const char* kExport = "EditorEntryPoints";
using TGetEntries = const TEntries* (*)();

}  // namespace EditorEntries
