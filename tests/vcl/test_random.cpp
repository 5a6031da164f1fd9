/*
 * Pins the exact sequence of the random generator, whose single 32-bit state is shared by all
 * draws. A draw first replaces the state with state * 134775813 + 1, modulo 2^32, then scales the
 * new state to the requested range. Tests therefore set the seed before drawing.
 */
#include "vcl/Random.h"

#include <gtest/gtest.h>

TEST(Random, StateFollowsTheLcg) {
    vcl::SetRandSeed(0);
    vcl::Random(10);
    EXPECT_EQ(vcl::GetRandSeed(), 1u);
    vcl::Random(10);
    EXPECT_EQ(vcl::GetRandSeed(), 134775814u);
    // The largest seed forces the product to wrap, giving 4160191484.
    vcl::SetRandSeed(0xFFFFFFFFu);
    vcl::Random(1);
    EXPECT_EQ(vcl::GetRandSeed(), 0xFFFFFFFFu * 134775813u + 1u);
}

TEST(Random, RangeIsTheHighHalfOfTheProduct) {
    // state 1 after seed 0: (1 * 100) >> 32 = 0; state 134775814: (134775814 * 100) >> 32 = 3.
    vcl::SetRandSeed(0);
    EXPECT_EQ(vcl::Random(100), 0);
    EXPECT_EQ(vcl::Random(100), 3);
    vcl::SetRandSeed(0x7FFFFFFFu);
    // This state is 2012707836; times 11 it overflows 32 bits, so the product is widened first,
    // and its high half is 5.
    const std::uint32_t next = 0x7FFFFFFFu * 134775813u + 1u;
    EXPECT_EQ(vcl::Random(11), static_cast<std::int32_t>((static_cast<std::uint64_t>(next) * 11u) >> 32));
}

TEST(Random, ValuesStayInRangeAndNonPositiveRangeGivesZero) {
    vcl::SetRandSeed(12345);
    for (int i = 0; i < 10000; ++i) {
        const int v = vcl::Random(7);
        ASSERT_GE(v, 0);
        ASSERT_LT(v, 7);
    }
    const std::uint32_t before = vcl::GetRandSeed();
    EXPECT_EQ(vcl::Random(0), 0);
    EXPECT_EQ(vcl::Random(-5), 0);
    EXPECT_NE(vcl::GetRandSeed(), before) << "a draw always advances the state";
}

TEST(Random, GuardRestoresTheState) {
    vcl::SetRandSeed(42);
    {
        vcl::RandSeedGuard guard;
        vcl::SetRandSeed(7);
        vcl::Random(3);
    }
    EXPECT_EQ(vcl::GetRandSeed(), 42u);
}

TEST(Random, FloatIsStateOverTwoToThe32) {
    vcl::SetRandSeed(0);
    // The first state after seed 0 is 1, which shows that the draw uses the state after the step.
    EXPECT_DOUBLE_EQ(vcl::RandomFloat(), 1.0 / 4294967296.0);
    for (int i = 0; i < 1000; ++i) {
        const double f = vcl::RandomFloat();
        ASSERT_GE(f, 0.0);
        ASSERT_LT(f, 1.0);
    }
}
