#pragma once

#include <QtGlobal>
#include <gtest/gtest.h>

namespace veloran::test {

// CI (where scripts/install-deps has installed every tool the tests use) sets VELORAN_CI or the
// usual CI variable: there a missing tool or a platform that lacks what a test needs is a
// failure. On a developer's machine the test is skipped with the reason.
inline bool missingRequirementsFail()
{
    return qEnvironmentVariableIsSet("VELORAN_CI") || qEnvironmentVariableIsSet("CI");
}

} // namespace veloran::test

// Ends the current test when `condition` is false: a failure in CI, a skip elsewhere.
#define VELORAN_REQUIRE(condition, what)                                                           \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            if (::veloran::test::missingRequirementsFail())                                        \
                GTEST_FAIL() << "needs " << what << " (scripts/install-deps installs it)";         \
            else                                                                                   \
                GTEST_SKIP() << "needs " << what;                                                  \
        }                                                                                          \
    } while (false)
