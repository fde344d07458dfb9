// CaseName: names a parameterised test case after the name column of its table row.
#ifndef CASENAME_H
#define CASENAME_H

#include <gtest/gtest.h>
#include <ostream>
#include <string>

// Every case table's rows start with `const char* name`, a name fit for a test (letters,
// digits and underscores); pass CaseName() as the last argument of INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

namespace {
// A row prints as its name, so that a failure names its row. In the file's unnamed namespace,
// where the tables' row types are, so that the printer finds it.
template <typename Row>
auto operator<<(std::ostream& os, const Row& row) -> decltype(os << row.name) {
    return os << row.name;
}
} // namespace

#endif
