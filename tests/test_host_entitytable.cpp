// Tests of the DIS entity table: adding, replacing, the deactivated bit, the timeout, the bound.
#include <gtest/gtest.h>
#include <map>
#include <vector>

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

// Called every millisecond, as frames call it, expire removes each entity in the first call
// more than the timeout after it was last heard: not earlier, not later, however arrivals,
// renewals and removals fall between the calls that find nothing to do.
TEST(DisEntityTable, EachEntityGoesAtTheFirstCallPastItsTimeout) {
    const qint64 timeout = 1000;
    // When each entity is heard (milliseconds); entity 4 is deactivated at 700.
    const std::vector<std::vector<qint64>> heard{{0}, {0, 400, 900}, {50}, {300}, {600, 2500}};
    DisEntityTable table;
    std::map<quint16, qint64> last; // the model: entities and when they were last heard
    for (qint64 now = 0; now <= 4000; ++now) {
        for (size_t n = 0; n < heard.size(); ++n)
            for (qint64 at : heard[n])
                if (at == now) {
                    DisEntityState s = eastbound(1);
                    s.entity = quint16(n + 1);
                    table.apply(s, now);
                    last[s.entity] = now;
                }
        if (now == 700) {
            DisEntityState s = eastbound(1);
            s.entity = 4;
            s.appearance = 1u << 23;
            table.apply(s, now);
            last.erase(4);
        }
        int expected = 0;
        for (auto it = last.begin(); it != last.end();)
            if (now - it->second > timeout) {
                it = last.erase(it);
                ++expected;
            } else {
                ++it;
            }
        ASSERT_EQ(table.expire(now, timeout), expected) << "at " << now;
        ASSERT_EQ(table.size(), int(last.size())) << "at " << now;
    }
}
} // namespace
