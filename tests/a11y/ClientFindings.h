// What the tests' AT-SPI clients found: they print one "WHAT<TAB>VALUE" line each, read back here
// by what, once or every time it was said.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/RunCommand.h"

class TClientFindingsTest : public ::testing::Test {
 protected:
  using TFindings = std::multimap<std::string, std::string>;

  // The client's run kept (FRun, for the failure messages) and its lines read.
  TFindings Findings(const TestProcess::TRun& run) {
    FRun = run;
    TFindings found;
    std::istringstream in(FRun.Out);
    for (std::string line; std::getline(in, line);) {
      const std::size_t tab = line.find('\t');
      found.emplace(line.substr(0, tab), tab == std::string::npos ? "" : line.substr(tab + 1));
    }
    return found;
  }

  // The first value said of what, or "(none)".
  static std::string One(const TFindings& found, const std::string& what) {
    const auto it = found.find(what);
    return it == found.end() ? "(none)" : it->second;
  }

  static std::vector<std::string> All(const TFindings& found, const std::string& what) {
    std::vector<std::string> all;
    const auto [from, to] = found.equal_range(what);
    for (auto it = from; it != to; ++it) all.push_back(it->second);
    return all;
  }

  TestProcess::TRun FRun;
};
