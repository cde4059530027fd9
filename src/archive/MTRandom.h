#pragma once

#include <cstdint>

// MT19937, the Mersenne Twister as its authors published it: same seeding, same outputs, so that a
// keystream written on one machine is reproduced bit for bit on any other.
class MTRandom {
public:
    enum { STATE_WORDS = 624 };

    MTRandom();
    virtual ~MTRandom();
    virtual void Seed(uint32_t seed);
    virtual uint32_t Next();

    // The standard conversions of Next.
    int32_t NextInt31();             // [0, 0x7FFFFFFF]
    double NextReal1();              // [0, 1]
    double NextReal2();              // [0, 1)
    double NextReal3();              // (0, 1)
    double NextRes53();              // [0, 1) with 53-bit resolution
    uint32_t NextBelow(uint32_t n);  // [0, n): NextReal2() * n truncated

private:
    void Regenerate();

    uint32_t state[STATE_WORDS];
    int index;
};
