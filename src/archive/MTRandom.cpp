// MT19937, the generator behind the pack archive's keystream.

#include "archive/MTRandom.h"

namespace {
// Hands out 32-bit pseudo-random words from a state block. Seed fills the block and marks it used
// up, Next has Regenerate renew all of it once the index reaches the end, and the conversions draw
// from Next, so one extra draw shifts every later result.
const int kShift = 397;
const uint32_t kMatrixA = 0x9908B0DFu;
const uint32_t kUpperMask = 0x80000000u;
const uint32_t kLowerMask = 0x7FFFFFFFu;

uint32_t Twist(uint32_t upper, uint32_t lower, uint32_t far)
{
    uint32_t y = (upper & kUpperMask) | (lower & kLowerMask);
    return far ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
}
}  // namespace

// The published generator seeds itself with 5489 when used unseeded.
MTRandom::MTRandom()
{
    Seed(5489u);
}

MTRandom::~MTRandom() = default;

void MTRandom::Seed(uint32_t seed)
{
    state[0] = seed;
    for (int i = 1; i < STATE_WORDS; ++i)
        state[i] = 1812433253u * (state[i - 1] ^ (state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    index = STATE_WORDS;
}

void MTRandom::Regenerate()
{
    int i = 0;
    // Works in place, so the order matters: the first 624 - 397 = 227 words mix with old words
    // further on, the later ones with words already renewed.
    for (; i < STATE_WORDS - kShift; ++i)
        state[i] = Twist(state[i], state[i + 1], state[i + kShift]);
    for (; i < STATE_WORDS - 1; ++i)
        state[i] = Twist(state[i], state[i + 1], state[i + kShift - STATE_WORDS]);
    state[STATE_WORDS - 1] = Twist(state[STATE_WORDS - 1], state[0], state[kShift - 1]);
    index = 0;
}

uint32_t MTRandom::Next()
{
    if (index >= STATE_WORDS)
        Regenerate();
    uint32_t y = state[index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

int32_t MTRandom::NextInt31()
{
    return static_cast<int32_t>(Next() >> 1);
}

double MTRandom::NextReal1()
{
    return Next() * (1.0 / 4294967295.0);
}

double MTRandom::NextReal2()
{
    return Next() * (1.0 / 4294967296.0);
}

double MTRandom::NextReal3()
{
    return (static_cast<double>(Next()) + 0.5) * (1.0 / 4294967296.0);
}

double MTRandom::NextRes53()
{
    // Joins 27 and 26 bits from two draws, the first as the high part.
    uint32_t a = Next() >> 5;
    uint32_t b = Next() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

uint32_t MTRandom::NextBelow(uint32_t n)
{
    // Takes one draw even for n = 0, which gives 0; a draw of 0x80000000 is 0.5, so n = 6 gives 3.
    return static_cast<uint32_t>(NextReal2() * n);
}
