// check_near's test, on the exact values of its numbers.
#include <cmath>
#include <limits>

#include "runner/checks.hpp"

namespace runner::check_support {

// Every integer of 64 bits must convert to long double exactly.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "check_near needs a long double that holds every 64-bit integer exactly");

bool within_tolerance(long double left, long double right, long double tolerance) {
  const long double difference = left - right;
  const long double distance = std::fabs(difference);
  // Rounding is monotonic and the tolerance is exact, so the rounded
  // distance is on the right side of it except when the two are equal;
  // a NaN anywhere compares false.
  if (distance != tolerance) return distance < tolerance;
  if (std::isinf(distance) || difference == 0) return true;
  // The error of the subtraction, exactly (two-sum): left - right is
  // difference + error. The exact distance is at most the tolerance when the
  // error does not lead away from zero.
  const long double right_part = difference - left;
  const long double left_part = difference - right_part;
  const long double error = (left - left_part) + (-right - right_part);
  return difference > 0 ? error <= 0 : error >= 0;
}

}  // namespace runner::check_support
