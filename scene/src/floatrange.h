// Narrowing a double to float with the out-of-range cases made explicit.
#ifndef FLOATRANGE_H
#define FLOATRANGE_H

#include <limits>

// A value beyond float's range becomes infinite explicitly instead of through an out-of-range
// conversion, which is undefined.
inline float narrowToFloat(double value) {
    const double largest = std::numeric_limits<float>::max();
    if (value > largest)
        return std::numeric_limits<float>::infinity();
    if (value < -largest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

#endif
