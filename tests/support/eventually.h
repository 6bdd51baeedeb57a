#pragma once

#include <QTest>

// QTRY_COMPARE and QTRY_VERIFY give up after five seconds, which a loaded machine can take for a start-up or a
// sign-in. These wait as long as it takes; CTest's time-out still ends a test that hangs.
namespace tessaly::testing {
inline constexpr int kEventuallyMs = 240'000;
}

#define EVENTUALLY_COMPARE(expression, expected) \
    QTRY_COMPARE_WITH_TIMEOUT(expression, expected, ::tessaly::testing::kEventuallyMs)
#define EVENTUALLY_VERIFY(expression) QTRY_VERIFY_WITH_TIMEOUT(expression, ::tessaly::testing::kEventuallyMs)
