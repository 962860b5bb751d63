// Duration arithmetic with its infinity rules, and the wall clock.
#include "support/duration.h"

#include <sys/time.h>
#include <stdexcept>

// Does the arithmetic for time spans and clock points held as signed 64-bit microsecond counts.
// Unit conversions divide directly, go through muldiv, which cancels common factors before it
// multiplies, or use a product held at the 64-bit limits. The top count stands for infinity, and
// the compound operators test for it before they touch a count, so it survives scaling and the
// subtraction of a finite span. The free duration operators copy their first operand and reuse the
// compound forms, which keeps those rules in one place.
int64_t common_factor_2_5(int64_t x, int64_t y) {
  constexpr int64_t limit = std::numeric_limits<int64_t>::max();
  int64_t factor = 1;
  // 0 is divisible by everything, so the candidates stop before they leave the 64-bit range.
  while (factor <= limit / 2 && x % (factor * 2) == 0 && y % (factor * 2) == 0) factor *= 2;
  while (factor <= limit / 5 && x % (factor * 5) == 0 && y % (factor * 5) == 0) factor *= 5;
  return factor;
}

// What remains of d after cancelling against b is cancelled against a. For muldiv(2500, 1000,
// 1000000), b becomes 1 and d 1000, then e is 500, and 5 * 1 / 2 gives 2.
int64_t muldiv(int64_t a, int64_t b, int64_t d) {
  int64_t g = common_factor_2_5(b, d);
  b /= g;
  d /= g;
  int64_t e = common_factor_2_5(a, d);
  return (a / e) * b / (d / e);
}

namespace {

// q * factor for a positive factor, held at the 64-bit limits instead of overflowing.
int64_t saturating_product(int64_t q, int64_t factor) {
  // Dividing the limit instead of multiplying q keeps the test itself from overflowing.
  if (q > std::numeric_limits<int64_t>::max() / factor) return std::numeric_limits<int64_t>::max();
  if (q < std::numeric_limits<int64_t>::min() / factor) return std::numeric_limits<int64_t>::min();
  return q * factor;
}

}  // namespace

duration held_time_value(int64_t count, int64_t unit_ms) {
  // Clamping comes before the multiplication: for units of 1000 ms the count stops at 1099511627.
  // unit_ms must be positive.
  int64_t const most = longest_time_value_ms / unit_ms;
  if (count > most) count = most;
  if (count < -most) count = -most;
  return duration::milliseconds(count * unit_ms);
}

int64_t duration::microseconds() const {
  if (is_infinity()) throw std::domain_error("Cannot express infinity in terms of microseconds");
  return count_;
}

int64_t duration::seconds() const {
  if (is_infinity()) throw std::domain_error("Cannot express infinity in terms of seconds");
  return count_ / 1000000;
}

int64_t duration::milliseconds() const {
  if (is_infinity()) throw std::domain_error("Cannot express infinity in terms of milliseconds");
  return muldiv(count_, 1000, 1000000);
}

int64_t duration::nanoseconds() const {
  if (is_infinity()) throw std::domain_error("Cannot express infinity in terms of nanoseconds");
  return saturating_product(count_, 1000);
}

int64_t duration::picoseconds() const {
  if (is_infinity()) throw std::domain_error("Cannot express infinity in terms of picoseconds");
  return saturating_product(count_, 1000000);
}

int64_t duration::per_second(uint64_t items) const {
  if (is_infinity()) return 0;
  // 500 items over 250000 microseconds give 2000 per second.
  return muldiv(int64_t(items), 1000000, count_);
}

duration& duration::operator+=(duration const& b) {
  if (is_infinity() || b.is_infinity())
    count_ = infinite_count;
  else
    count_ += b.count_;
  return *this;
}

duration& duration::operator-=(duration const& b) {
  // Tested first, so infinity minus infinity throws as well.
  if (b.is_infinity()) throw std::domain_error("duration: Cannot subtract infinity");
  if (!is_infinity()) count_ -= b.count_;
  return *this;
}

duration& duration::operator*=(int64_t n) {
  // Infinity stays infinite for a factor of 0 or below too.
  if (!is_infinity()) count_ *= n;
  return *this;
}

duration& duration::operator/=(int64_t n) {
  if (n == 0) throw std::domain_error("Trying to divide by zero");
  if (!is_infinity()) count_ /= n;
  return *this;
}

duration duration::operator-() const {
#if defined(QUILLMORE_ARM32)
  if (is_infinity()) throw std::domain_error("Cannot negate infinity()");
#endif
  return duration(-count_);
}

duration operator+(duration a, duration const& b) { return a += b; }
duration operator-(duration a, duration const& b) { return a -= b; }
duration operator*(duration a, int64_t n) { return a *= n; }
duration operator*(int64_t n, duration a) { return a *= n; }
duration operator/(duration a, int64_t n) { return a /= n; }

timestamp timestamp::now() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  return timestamp(int64_t(tv.tv_sec) * 1000000 + tv.tv_usec, 0);
}

timestamp& timestamp::operator+=(duration const& d) {
  // The sign is checked first, because subtracting a negative count from the maximum would
  // overflow.
  if (d.is_infinity() || (d.count() > 0 && count_ > std::numeric_limits<int64_t>::max() - d.count()))
    count_ = std::numeric_limits<int64_t>::max();
  else
    count_ += d.count();
  return *this;
}

duration operator-(timestamp const& t2, timestamp const& t1) { return duration::microseconds(t2.count() - t1.count()); }

timestamp operator+(timestamp t, duration const& d) { return t += d; }
