// Tests of the DIS entity table: adding, replacing, the deactivated bit, the timeout, the bound.
#include <gtest/gtest.h>

#include "casename.h"
#include "dis/entitytable.h"
#include "disfixtures.h"

namespace {

using namespace disfixtures;

TEST(DisEntityTable, AddsReplacesRemovesAndTimesOut) {
    DisEntityTable table(2);
    DisEntityState a = eastbound(1), b = eastbound(1), c = eastbound(1);
    b.entity = 2;
    c.entity = 3;
    EXPECT_EQ(table.apply(a, 0), DisEntityTable::Added);
    EXPECT_EQ(table.apply(b, 100), DisEntityTable::Added);
    EXPECT_EQ(table.apply(c, 100), DisEntityTable::Full);
    EXPECT_EQ(table.turnedAway(), 1);
    a.force = 2;
    EXPECT_EQ(table.apply(a, 500), DisEntityTable::Updated);
    EXPECT_EQ(table.entities().value(a.key()).state.force, 2);
    EXPECT_EQ(table.expire(1200, 1000), 1); // b, heard at 100
    EXPECT_EQ(table.size(), 1);
    a.appearance = 1u << 23;
    EXPECT_EQ(table.apply(a, 1300), DisEntityTable::Removed);
    EXPECT_EQ(table.apply(a, 1300), DisEntityTable::Ignored);
    EXPECT_EQ(table.size(), 0);
}
} // namespace
