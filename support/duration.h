// Time spans and wall-clock points, both counted in microseconds in signed 64 bits.
// The largest duration is infinity: "no limit" everywhere in the engine.
#pragma once

#include <compare>
#include <cstdint>
#include <limits>

// Exact a * b / d truncated toward zero; common factors of 2 and 5 are cancelled first, so the
// conversions between powers of ten never form a product larger than needed. d must not be 0.
int64_t muldiv(int64_t a, int64_t b, int64_t d);

// The largest 2^i * 5^j that divides both x and y.
int64_t common_factor_2_5(int64_t x, int64_t y);

class duration {
public:
  constexpr duration() = default;

  static constexpr duration microseconds(int64_t n) { return duration(n); }
  static duration milliseconds(int64_t n) { return duration(muldiv(n, 1000000, 1000)); }
  static constexpr duration seconds(int64_t n) { return duration(n * 1000000); }
  static constexpr duration minutes(int64_t n) { return duration(n * 60 * 1000000); }
  static constexpr duration hours(int64_t n) { return duration(n * 3600 * 1000000); }
  static constexpr duration infinity() { return duration(infinite_count); }

  constexpr bool is_infinity() const { return count_ == infinite_count; }

  // Conversions; each throws std::domain_error for infinity. The finer units are held at the
  // 64-bit limits where a long duration would overflow them.
  int64_t microseconds() const;
  int64_t seconds() const;  // whole seconds of a non-negative duration
  int64_t milliseconds() const;
  int64_t nanoseconds() const;
  int64_t picoseconds() const;

  // Items per second over this (non-zero) duration; 0 over infinity.
  int64_t per_second(uint64_t items) const;

  // The raw count, infinity included.
  constexpr int64_t count() const { return count_; }

  duration& operator+=(duration const& b);
  duration& operator-=(duration const& b);  // throws when b is infinite
  duration& operator*=(int64_t n);
  duration& operator/=(int64_t n);  // throws when n is 0

  // The 32-bit ARM build refuses to negate infinity; the x86 builds negate the count unchecked.
  duration operator-() const;
  static duration abs(duration const& a) { return a.count_ < 0 ? -a : a; }

  friend constexpr auto operator<=>(duration const&, duration const&) = default;

private:
  static constexpr int64_t infinite_count = std::numeric_limits<int64_t>::max();
  constexpr explicit duration(int64_t count) : count_(count) {}
  int64_t count_ = 0;
};

// Clock and time values of the protocols are held within this many milliseconds either way
// (about 34 years), so that the limits and deadlines derived from them stay far from overflow.
constexpr int64_t longest_time_value_ms = int64_t(1) << 40;
// count units of unit_ms milliseconds each, held within the longest time value.
duration held_time_value(int64_t count, int64_t unit_ms);

duration operator+(duration a, duration const& b);
duration operator-(duration a, duration const& b);
duration operator*(duration a, int64_t n);
duration operator*(int64_t n, duration a);
duration operator/(duration a, int64_t n);

// A point of the wall clock (microseconds since the Unix epoch). A default-constructed
// timestamp holds the current time.
class timestamp {
public:
  timestamp() : count_(now().count_) {}
  static timestamp now();
  static constexpr timestamp from_microseconds(int64_t since_epoch) { return timestamp(since_epoch, 0); }

  constexpr int64_t count() const { return count_; }

  // Adding infinity gives the latest representable point, which is never reached.
  timestamp& operator+=(duration const& d);

  friend constexpr auto operator<=>(timestamp const&, timestamp const&) = default;

private:
  constexpr timestamp(int64_t count, int) : count_(count) {}
  int64_t count_;
};

duration operator-(timestamp const& t2, timestamp const& t1);
timestamp operator+(timestamp t, duration const& d);
