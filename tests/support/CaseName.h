// The running test case's name where a file name or a window title is made of it.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace TestSupport {

// The case's name with its '/' made '_': "Case/x11" becomes "Case_x11".
inline std::string CaseFileName() {
  std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
  for (char& c : name)
    if (c == '/') c = '_';
  return name;
}

}  // namespace TestSupport
