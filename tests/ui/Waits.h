#pragma once

#include <QTest>

// Every wait in the window tests is for an event, under one generous cap that
// only a hang reaches: a busy machine is slower, never failing.
namespace kav::test {
inline constexpr int kEventCapMs = 120000;
}  // namespace kav::test

#define KAV_TRY_VERIFY(expr) QTRY_VERIFY_WITH_TIMEOUT(expr, kav::test::kEventCapMs)
#define KAV_TRY_VERIFY2(expr, message) QTRY_VERIFY2_WITH_TIMEOUT(expr, message, kav::test::kEventCapMs)
#define KAV_TRY_COMPARE(expr, expected) QTRY_COMPARE_WITH_TIMEOUT(expr, expected, kav::test::kEventCapMs)
