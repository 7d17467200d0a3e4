// SPDX-License-Identifier: MIT
// The invariant checks: where they are on (debug, sanitizer and fuzz
// builds), a broken one ends the program with its place and its condition.
#include <gtest/gtest.h>

#include "engine/core/check.h"

namespace {

#if defined(VELK_CHECKS) || !defined(NDEBUG)
int brokenInvariant(int value) {
    VELK_ASSERT(value >= 0);
    return value;
}
#endif

TEST(Invariants, ABrokenOneEndsTheProgramWithItsCondition) {
#if defined(VELK_CHECKS) || !defined(NDEBUG)
    EXPECT_EQ(brokenInvariant(3), 3);
    EXPECT_DEATH(brokenInvariant(-1), "check_test.cpp:[0-9]+: invariant broken: value >= 0");
#else
    GTEST_SKIP() << "invariants are not checked in this build";
#endif
}

}  // namespace
