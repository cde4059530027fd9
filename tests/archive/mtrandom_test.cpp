/*
 * Checks MTRandom against known MT19937 outputs and against std::mt19937, then checks the
 * conversions built on Next. The conversion tests run two generators from one seed in step, one
 * giving raw words and the other converted values.
 */
#include "archive/MTRandom.h"

#include <gtest/gtest.h>

#include <random>

TEST(MTRandom, PublishedOutputsForSeed5489)
{
    MTRandom generator;
    generator.Seed(5489u);
    EXPECT_EQ(generator.Next(), 3499211612u);
    // Output 1 is already taken and the loop discards outputs 2 to 9999, so the next one is the
    // 10000th, whose value the C++ standard states for a default mt19937.
    for (int i = 2; i < 10000; ++i)
        generator.Next();
    EXPECT_EQ(generator.Next(), 4123659995u);
}

TEST(MTRandom, UnseededStartsLikeSeed5489)
{
    MTRandom unseeded;
    EXPECT_EQ(unseeded.Next(), 3499211612u);
}

// The standard library's mt19937 is an independent implementation of the same published generator.
TEST(MTRandom, MatchesStandardMt19937AcrossRegenerations)
{
    for (uint32_t seed : {0u, 1u, 19650218u, 0x12345678u, 0xFFFFFFFFu}) {
        MTRandom generator;
        generator.Seed(seed);
        std::mt19937 reference(seed);
        // Long enough to run through the whole state three times and start on a fourth.
        for (int i = 0; i < 3 * MTRandom::STATE_WORDS + 5; ++i)
            ASSERT_EQ(generator.Next(), reference()) << "seed " << seed << " output " << i;
    }
}

TEST(MTRandom, ReseedingRestartsTheSequence)
{
    MTRandom generator;
    generator.Seed(42u);
    uint32_t first = generator.Next();
    // Moves well into the sequence, so that Seed must reset the read position as well as the state
    // words.
    for (int i = 0; i < 1000; ++i)
        generator.Next();
    generator.Seed(42u);
    EXPECT_EQ(generator.Next(), first);
}

TEST(MTRandom, ConversionsFollowNext)
{
    MTRandom a;
    MTRandom b;
    a.Seed(7u);
    b.Seed(7u);
    for (int i = 0; i < 2000; ++i) {
        // One raw word is drawn per round, so each conversion must use exactly one too, or the
        // generators drift apart and later rounds fail.
        uint32_t word = b.Next();
        switch (i % 5) {
        case 0:
            ASSERT_EQ(a.NextInt31(), static_cast<int32_t>(word >> 1));
            break;
        case 1:
            // Dividing by 2^32 - 1 lets the result reach 1.0; the 2^32 in the next case keeps it
            // below.
            ASSERT_DOUBLE_EQ(a.NextReal1(), word / 4294967295.0);
            break;
        case 2:
            ASSERT_DOUBLE_EQ(a.NextReal2(), word / 4294967296.0);
            break;
        case 3:
            ASSERT_DOUBLE_EQ(a.NextReal3(), (word + 0.5) / 4294967296.0);
            break;
        default:
            // The word is scaled, not reduced by a remainder: 0x80000000 gives 0.5 * 1000 = 500.
            ASSERT_EQ(a.NextBelow(1000u), static_cast<uint32_t>(word / 4294967296.0 * 1000.0));
            break;
        }
    }
}

TEST(MTRandom, ConversionRanges)
{
    MTRandom generator;
    generator.Seed(99u);
    for (int i = 0; i < 20000; ++i) {
        double real3 = generator.NextReal3();
        ASSERT_GT(real3, 0.0);
        ASSERT_LT(real3, 1.0);
        double res53 = generator.NextRes53();
        ASSERT_GE(res53, 0.0);
        ASSERT_LT(res53, 1.0);
        ASSERT_LT(generator.NextBelow(3u), 3u);
        ASSERT_GE(generator.NextInt31(), 0);
    }
    // A limit of 0 has no value below it, and the result is 0.
    EXPECT_EQ(generator.NextBelow(0u), 0u);
}

TEST(MTRandom, Res53CombinesTwoWords)
{
    MTRandom a;
    MTRandom b;
    a.Seed(3u);
    b.Seed(3u);
    // The first word gives the upper 27 bits and the second the lower 26, together 53; 67108864 is
    // 2^26 and 9007199254740992 is 2^53.
    uint32_t high = b.Next() >> 5;
    uint32_t low = b.Next() >> 6;
    EXPECT_DOUBLE_EQ(a.NextRes53(), (high * 67108864.0 + low) / 9007199254740992.0);
}
