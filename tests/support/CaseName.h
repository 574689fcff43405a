#pragma once

// Names for tables of cases, each case a struct with a `name`: GoogleTest
// shows a case by its name in failure messages and in the test's name.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace testsupport {

// Prints a case as its name. GoogleTest finds it next to the case's struct:
// write `using testsupport::operator<<;` in the test's namespace.
template <typename Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype(os << c.name) {
    return os << c.name;
}

// The name generator of INSTANTIATE_TEST_SUITE_P: the case's name.
struct CaseName {
    template <typename Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return info.param.name;
    }
};

}  // namespace testsupport
