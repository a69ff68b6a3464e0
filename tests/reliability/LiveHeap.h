// The bytes the process has allocated and not yet freed, measured by whichever allocator is
// in charge: memcheck's under valgrind, the sanitizer's in a sanitizer build, glibc's otherwise.
#pragma once

#include <malloc.h>
#include <valgrind/memcheck.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own count; g++ ships no header that declares it.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace EditaTest {

inline std::size_t LiveHeapBytes() {
  if (RUNNING_ON_VALGRIND) {
    // glibc's counters see none of memcheck's blocks; a leak check counts every live block.
    unsigned long leaked = 0, dubious = 0, reachable = 0, suppressed = 0;
    VALGRIND_DO_QUICK_LEAK_CHECK;
    VALGRIND_COUNT_LEAKS(leaked, dubious, reachable, suppressed);
    return leaked + dubious + reachable + suppressed;
  }
#if defined(__SANITIZE_ADDRESS__)
  return __sanitizer_get_current_allocated_bytes();
#else
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
#endif
}

}  // namespace EditaTest
