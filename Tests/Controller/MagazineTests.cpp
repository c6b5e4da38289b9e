// Magazine rules: spending needs a bullet and a time not before the last refill; refills need a later time.
#include "Controller/Magazine.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Magazine, SpendAndRefill)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    Magazine m;
    EXPECT_EQ(m.remaining, 6);
    for (double bad : { kNaN, kInf, -kInf, -0.5 }) {
        EXPECT_FALSE(m.spendBullet(bad)) << bad;
        EXPECT_FALSE(m.refill(bad)) << bad;
    }
    EXPECT_EQ(m.remaining, 6);
    EXPECT_FALSE(m.lastReloadTime);

    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(m.spendBullet(1.0));
    EXPECT_FALSE(m.spendBullet(1.0));
    EXPECT_EQ(m.remaining, 0);

    EXPECT_TRUE(m.refill(2.0));
    EXPECT_EQ(m.remaining, 6);
    EXPECT_EQ(m.lastReloadTime, 2.0);
    // A shot from before the refill takes nothing of the new magazine; one at the refill time does.
    EXPECT_FALSE(m.spendBullet(1.99));
    EXPECT_TRUE(m.spendBullet(2.0));
    // A refill needs a strictly later time, even with a bullet spent.
    EXPECT_FALSE(m.refill(2.0));
    EXPECT_FALSE(m.refill(1.5));
    EXPECT_EQ(m.remaining, 5);
    EXPECT_TRUE(m.refill(2.01));
    EXPECT_EQ(m.remaining, 6);
    EXPECT_TRUE(m.spendBullet(0.0 + 3));
}
