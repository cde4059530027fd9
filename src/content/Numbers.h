#pragma once

#include <cstdint>

// Conversion of a double to int32 that truncates toward zero like a cast, but is defined for every
// value: values beyond the int32 range saturate and NaN gives 0, so hostile settings or script values
// cannot reach an undefined conversion.
inline int32_t ToInt(double v)
{
    // One test for every value whose truncation fits; NaN fails it.
    if (v > -2147483649.0 && v < 2147483648.0)
        return static_cast<int32_t>(v);
    if (v != v)
        return 0;
    return v > 0 ? INT32_MAX : INT32_MIN;
}
