/*
 * Pins down the arithmetic of duration and timestamp, which count microseconds: conversions, the
 * 64-bit limits, infinity, rates and the integer helpers beneath them. Coarser units come from
 * divisions that truncate, finer ones from multiplications that can leave 64 bits and are then
 * held at the limit. Tables pair inputs with expected results, and a failing row prints its input.
 * Errors arrive as std::domain_error, which domain_error_of turns into text so that a table can
 * compare them too.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>

#include "support/duration.h"

namespace {

// At namespace scope, so the lambdas of the error table can use it without a capture.
duration const inf = duration::infinity();

// The text of the domain error that f throws, or "no error".
std::string domain_error_of(std::function<void()> const& f) {
  // An exception of another type is not caught here: it escapes and fails the test instead of
  // passing for "no error".
  try {
    f();
  } catch (std::domain_error const& e) {
    return e.what();
  }
  return "no error";
}

}  // namespace

// Coarser units truncate towards zero in both directions: 1999 us is 1 ms and -1999 us is -1 ms,
// where rounding down would give -2.
TEST(Duration, Conversions) {
  struct {
    duration d;
    int64_t seconds, milliseconds, nanoseconds, picoseconds;
  } cases[] = {
      {duration::milliseconds(100), 0, 100, 100000000, 100000000000},
      {duration::microseconds(1999), 0, 1, 1999000, 1999000000},
      {duration::microseconds(-1999), 0, -1, -1999000, -1999000000},
      {duration::seconds(3), 3, 3000, 3000000000, 3000000000000},
      {duration::minutes(2), 120, 120000, 120000000000, 120000000000000},
      {duration::hours(1), 3600, 3600000, 3600000000000, 3600000000000000},
      {duration(), 0, 0, 0, 0},
  };
  for (auto const& c : cases) {
    EXPECT_EQ(c.d.seconds(), c.seconds) << c.d.count();
    EXPECT_EQ(c.d.milliseconds(), c.milliseconds) << c.d.count();
    EXPECT_EQ(c.d.nanoseconds(), c.nanoseconds) << c.d.count();
    EXPECT_EQ(c.d.picoseconds(), c.picoseconds) << c.d.count();
    EXPECT_FALSE(c.d.is_infinity());
  }
  EXPECT_TRUE(inf.is_infinity());
  EXPECT_EQ(duration::milliseconds(-7).count(), -7000);
}

// A product that leaves 64 bits is held at the nearest limit instead of wrapping. For example,
// most / 1000 + 1 is 9223372036854776 us; times 1000 that is 9223372036854776000, just above most
// (9223372036854775807), so nanoseconds() gives most. Picoseconds reach the limit a thousand times
// sooner, hence the rows around most / 1000000.
TEST(Duration, FinerUnitsHoldAtTheLimits) {
  int64_t const most = std::numeric_limits<int64_t>::max();
  int64_t const least = std::numeric_limits<int64_t>::min();
  struct {
    int64_t microseconds, nanoseconds, picoseconds;
  } cases[] = {
      {most / 1000, most / 1000 * 1000, most},  // the last exact nanosecond count
      {most / 1000 + 1, most, most},
      {most / 1000000, most / 1000000 * 1000, most / 1000000 * 1000000},
      {most / 1000000 + 1, (most / 1000000 + 1) * 1000, most},
      {most - 1, most, most},  // the longest finite duration, some 292000 years
      {least / 1000, least / 1000 * 1000, least},
      {least / 1000 - 1, least, least},
      {least, least, least},
  };
  for (auto const& c : cases) {
    duration const d = duration::microseconds(c.microseconds);
    EXPECT_EQ(d.nanoseconds(), c.nanoseconds) << c.microseconds;
    EXPECT_EQ(d.picoseconds(), c.picoseconds) << c.microseconds;
  }
}

// held_time_value multiplies count by unit_ms and holds the result within longest_time_value_ms on
// either side of zero. The limit is first cut to a whole number of units: with a unit of 10 the
// largest result is longest / 10 * 10, not longest. The extreme counts show that the product must
// not overflow before it is held.
TEST(Duration, TimeValuesOfTheProtocolsAreHeld) {
  int64_t const longest = longest_time_value_ms;
  struct {
    int64_t count, unit_ms, milliseconds;
  } cases[] = {
      {5, 1000, 5000},
      {-3, 10, -30},
      {longest, 1, longest},
      {longest + 1, 1, longest},
      {std::numeric_limits<int64_t>::max(), 1, longest},
      {std::numeric_limits<int64_t>::min(), 1, -longest},
      {std::numeric_limits<int64_t>::max(), 10, longest / 10 * 10},
      {std::numeric_limits<int64_t>::min(), 10, -(longest / 10 * 10)},
      {std::numeric_limits<int64_t>::max(), 1000, longest / 1000 * 1000},
      {4294967295LL * 60 + 4294967295LL, 1000, longest / 1000 * 1000},  // "level" minutes:seconds
  };
  for (auto const& c : cases)
    EXPECT_EQ(held_time_value(c.count, c.unit_ms), duration::milliseconds(c.milliseconds))
        << c.count << " x " << c.unit_ms << " ms";
}

// Infinity absorbs what is added to it, subtracted from it, or multiplies or divides it by 3. It
// may stand on the left of a minus but not on the right, which is an error.
TEST(Duration, InfinityArithmetic) {
  duration five = duration::seconds(5);
  EXPECT_EQ(inf + five, inf);
  EXPECT_EQ(five + inf, inf);
  duration d = inf;
  d += five;
  EXPECT_EQ(d, inf);
  EXPECT_EQ(inf - five, inf);
  EXPECT_EQ(inf * 3, inf);
  EXPECT_EQ(inf / 3, inf);
  EXPECT_EQ(five + five, duration::seconds(10));
  EXPECT_EQ(five - duration::seconds(7), duration::seconds(-2));
  EXPECT_EQ(five * -2, duration::seconds(-10));
  // Division truncates towards zero as well: -7 / 2 is -3, not -4.
  EXPECT_EQ(duration::microseconds(-7) / 2, duration::microseconds(-3));
  EXPECT_EQ(duration::abs(duration::seconds(-4)), duration::seconds(4));
  EXPECT_EQ(duration::abs(five), five);
  EXPECT_LT(duration::hours(1000000), inf);
  EXPECT_GT(inf, duration::seconds(1));
  EXPECT_LT(duration::seconds(-1), duration());
}

// The zero divisor is checked even for infinity: inf / 3 is inf, but inf / 0 throws. The results
// are cast to void because only the exception matters.
TEST(Duration, ErrorTexts) {
  duration five = duration::seconds(5);
  struct {
    char const* what;
    std::function<void()> f;
    char const* error;
  } cases[] = {
    {"inf.seconds", [] { (void)inf.seconds(); }, "Cannot express infinity in terms of seconds"},
    {"inf.milliseconds", [] { (void)inf.milliseconds(); }, "Cannot express infinity in terms of milliseconds"},
    {"inf.nanoseconds", [] { (void)inf.nanoseconds(); }, "Cannot express infinity in terms of nanoseconds"},
    {"inf.picoseconds", [] { (void)inf.picoseconds(); }, "Cannot express infinity in terms of picoseconds"},
    {"5s - inf", [&] { (void)(five - inf); }, "duration: Cannot subtract infinity"},
    {"inf - inf", [] { (void)(inf - inf); }, "duration: Cannot subtract infinity"},
    {"5s / 0", [&] { (void)(five / 0); }, "Trying to divide by zero"},
    {"inf / 0", [] { (void)(inf / 0); }, "Trying to divide by zero"},
#if defined(QUILLMORE_ARM32)
    {"-inf", [] { (void)(-inf); }, "Cannot negate infinity()"},
#endif
  };
  for (auto const& c : cases) EXPECT_EQ(domain_error_of(c.f), c.error) << c.what;
  EXPECT_EQ(-five, duration::seconds(-5));

  duration d = five;
  EXPECT_THROW(d -= inf, std::domain_error);
  EXPECT_THROW(d /= 0, std::domain_error);
  EXPECT_EQ(d, five) << "a failed operation leaves its operand unchanged";
}

// The rate is the count times 10^6 divided by the microseconds: 1000 * 1000000 / 250000 = 4000 for
// 250 ms. An infinite duration gives 0, and fractions are dropped, so 1 in 3 us is 333333.
TEST(Duration, Rates) {
  EXPECT_EQ(duration::milliseconds(250).per_second(1000), 4000);
  EXPECT_EQ(inf.per_second(123456789), 0);
  EXPECT_EQ(duration::microseconds(3).per_second(1), 333333);
  // 10^13 nodes over 10 s: the factors cancel, nothing overflows.
  EXPECT_EQ(duration::seconds(10).per_second(10000000000000ULL), 1000000000000);
}

// muldiv gives a * b / d truncated towards zero: -7 * 3 / 2 = -21 / 2 = -10. The last row turns
// 106 days from microseconds into picoseconds, about 9.158 * 10^18, which still fits in int64_t;
// 107 days would not.
TEST(Duration, Muldiv) {
  struct {
    int64_t a, b, d, result;
  } cases[] = {
      {1999, 1000, 1000000, 1},
      {-1999, 1000, 1000000, -1},
      {7, 3, 2, 10},
      {-7, 3, 2, -10},
      {0, 1000000, 1000, 0},
      // a * b overflows 64 bits, the result does not.
      {4000000000000000000, 1000, 1000000, 4000000000000000},
      {106LL * 86400 * 1000000, 1000000000000, 1000000, 106LL * 86400 * 1000000000000},
  };
  for (auto const& c : cases) EXPECT_EQ(muldiv(c.a, c.b, c.d), c.result) << c.a << " " << c.b << " " << c.d;
}

// Only the primes 2 and 5 count, so this is not the greatest common divisor: 12 and 18 share 6,
// but the factor is 2. The sign is ignored, and a single 0 leaves the other number's own powers of
// 2 and 5, so 0 and 250 give 250.
TEST(Duration, CommonFactor) {
  struct {
    int64_t x, y, factor;
  } cases[] = {
      {1000, 1000000, 1000},    {12, 18, 2}, {7, 3, 1}, {-40, 100, 20}, {0, 250, 250},
      {0, 0, int64_t(1) << 62},  // every power divides 0: stops before leaving 64 bits
  };
  for (auto const& c : cases) EXPECT_EQ(common_factor_2_5(c.x, c.y), c.factor) << c.x << " " << c.y;
}

TEST(Timestamp, Arithmetic) {
  timestamp t = timestamp::now();
  timestamp t2;
  // A default timestamp reads the clock too. Both readings may fall in the same microsecond, so
  // equality is allowed.
  EXPECT_LE(t, t2);
  // Derived from t rather than from a second clock reading, so the differences below are exact.
  timestamp later = t + duration::milliseconds(5);
  EXPECT_EQ(later - t, duration::milliseconds(5));
  EXPECT_EQ(t - later, duration::milliseconds(-5));
  EXPECT_GT(later, t);
  // No deadline: adding infinity gives a point that is never reached.
  EXPECT_GT(t + inf, timestamp::from_microseconds(int64_t(1) << 62));
  // The clock is the wall clock in microseconds since the epoch: after 2020, before 2100.
  EXPECT_GT(t.count(), 1577836800LL * 1000000);
  EXPECT_LT(t.count(), 4102444800LL * 1000000);
}
