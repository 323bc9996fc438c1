#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

// Conversions from floating point that never hit undefined behaviour:
// a value that is not finite or does not fit the target gives no result.
namespace SafeNumber {

template <typename Int> std::optional<Int> toInteger(double value) {
    if (!std::isfinite(value))
        return std::nullopt;
    const double truncated = std::trunc(value);
    // The bounds are exact powers of two, so the comparisons are exact.
    constexpr double lower = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double upperExclusive =
        static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1) * 2.0;
    if (truncated < lower || truncated >= upperExclusive)
        return std::nullopt;
    return static_cast<Int>(truncated);
}

inline std::optional<int> toInt(double value) {
    return toInteger<int>(value);
}
inline std::optional<std::int64_t> toInt64(double value) {
    return toInteger<std::int64_t>(value);
}

inline int toInt(double value, int fallback) {
    return toInt(value).value_or(fallback);
}

// Rounds to the nearest integer, or gives the fallback.
inline int roundToInt(double value, int fallback) {
    return std::isfinite(value) ? toInt(std::round(value), fallback) : fallback;
}

inline double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

// Clamps into [lower, upper]; a value that is not a number gives the fallback.
inline double clamp(double value, double lower, double upper, double fallback) {
    if (std::isnan(value))
        return fallback;
    return value < lower ? lower : (value > upper ? upper : value);
}

// A stored setting read against the range its settings control offers: a
// value in the range stands; nothing stored, a value that is not finite or
// one of 0 or less gives the fallback; any other value gives the nearer bound.
inline double setting(std::optional<double> stored, double lower, double upper, double fallback) {
    if (!stored || !std::isfinite(*stored))
        return fallback;
    const double value = *stored;
    if (value >= lower && value <= upper)
        return value;
    if (value <= 0)
        return fallback;
    return value < lower ? lower : upper;
}

} // namespace SafeNumber
