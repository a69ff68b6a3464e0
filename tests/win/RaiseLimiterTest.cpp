// How often a window may raise itself back to the front: a burst at once, then the bucket's
// rate, and a pause once a raise is wanted with the bucket empty. Each row is the times raises
// are asked for (milliseconds of a steady clock) and which of them are allowed.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "backends/common/TRaiseLimiter.h"

namespace {

using Win::TRaiseLimiter;

struct TAsk {
  std::int64_t AtMs;
  bool Allowed;
};

struct TCase {
  const char* Name;
  std::vector<TAsk> Asks;
};
void PrintTo(const TCase& c, std::ostream* out) { *out << c.Name; }

// The rules the windows live by: 3 at once, 3 a second, a pause of 2 s.
const TCase kCases[] = {
    {"a_burst_then_a_pause", {{0, true}, {0, true}, {0, true}, {0, false}, {100, false}, {1999, false}, {2000, true}}},
    {"slower_than_the_rate_never_pauses",
     {{0, true}, {400, true}, {800, true}, {1200, true}, {1600, true}, {2000, true}, {2400, true}, {2800, true}}},
    // A loop of raises answered at once: three, then one every pause.
    {"a_loop_gets_a_few_a_pause",
     {{0, true},
      {1, true},
      {2, true},
      {3, false},
      {4, false},
      {2003, true},
      {2004, true},
      {2005, true},
      {2006, false},
      {4005, false},
      {4006, true}}},
    // The bucket refills at the rate only: one raise back every third of a second.
    {"the_bucket_refills_at_its_rate", {{0, true}, {0, true}, {0, true}, {334, true}, {335, false}, {2334, false}}},
    {"the_bucket_holds_no_more_than_its_burst",
     {{0, true}, {60000, true}, {60000, true}, {60000, true}, {60000, false}}},
};

class TRaiseLimiterTest : public ::testing::TestWithParam<TCase> {};

TEST_P(TRaiseLimiterTest, AllowsTheRaisesItsRulesAllow) {
  TRaiseLimiter limiter;
  for (const TAsk& ask : GetParam().Asks) EXPECT_EQ(limiter.Allow(ask.AtMs), ask.Allowed) << "at " << ask.AtMs << " ms";
}

INSTANTIATE_TEST_SUITE_P(Asks, TRaiseLimiterTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TCase>& info) { return std::string(info.param.Name); });

TEST(TRaiseLimiterPauseTest, SaysWhenItsPauseEnds) {
  TRaiseLimiter limiter;
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(limiter.Allow(1000));
  EXPECT_FALSE(limiter.Paused(1000));
  EXPECT_FALSE(limiter.Allow(1000));
  EXPECT_TRUE(limiter.Paused(1000));
  EXPECT_EQ(limiter.PausedUntil(), 3000);
  EXPECT_FALSE(limiter.Paused(3000));
}

}  // namespace
