// CaseName: names a parameterised test case after the name column of its table row.
#ifndef CASENAME_H
#define CASENAME_H

#include <gtest/gtest.h>
#include <string>

// Every case table's rows start with `const char* name`, a name fit for a test (letters,
// digits and underscores); pass CaseName() as the last argument of INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <typename Row>
    std::string operator()(const ::testing::TestParamInfo<Row>& info) const {
        return info.param.name;
    }
};

#endif
