/*
 * Checks that GlobeFail prints "subject : reason" on one line and exits with 1.
 */
#include <gtest/gtest.h>

#include "app/GlobeFail.h"
#include "support/Child.h"

namespace {

TEST(GlobeFail, PrintsOneLineAndExitsWithOne) {
    EXPECT_CHILD_EXIT(GlobeFail("earth.tga", "Map width is 0"), 1, "earth.tga : Map width is 0\n");
}

}  // namespace
