// The child-process checks themselves: on Windows a death-test child is a
// new run of the test program, so these show that output, status and
// temporary paths still come out as on a fork.

#include <cstdio>
#include <cstdlib>

#include "support/Child.h"
#include "support/TempFile.h"

namespace {

TEST(ChildTest, OutputAndStatusArriveExactly) {
    // Binary output: no CR is added before the line ends.
    EXPECT_CHILD_EXIT((std::printf("first\nsecond\n"), std::exit(3)), 3, "first\nsecond\n");
    EXPECT_CHILD_EXIT(std::exit(1), 1, "");
    EXPECT_CHILD_EXIT(std::printf("returned"), testsupport::kReturned, "returned");
}

TEST(ChildTest, ChildSeesTheParentsTemporaryFiles) {
    testsupport::TempFile file({'m', 'a', 'p'}, "map.tga");
    const std::string expected = file.Path() + " holds map\n";
    EXPECT_CHILD_EXIT(
        {
            std::vector<uint8_t> bytes = testsupport::ReadBytes(file.Path());
            std::printf("%s holds %.*s\n", file.c_str(), int(bytes.size()),
                        reinterpret_cast<const char*>(bytes.data()));
            std::exit(0);
        },
        0, expected);
    // A second child in the same test still finds its own output file.
    EXPECT_CHILD_EXIT((std::printf("%s\n", file.c_str()), std::exit(2)), 2, file.Path() + "\n");
}

TEST(ChildTest, PathsDifferWithinATest) { EXPECT_NE(testsupport::TempPath("a"), testsupport::TempPath("a")); }

}  // namespace
