// DisEntityTable: adding, replacing and removing entities.
#include "dis/entitytable.h"

#include <algorithm>

namespace {
// Packs the seven type fields into one integer, each in its own bits (kind from 56, domain from
// 48, country from 32, then four single bytes), so two keys are equal exactly when all the fields
// are.
quint64 disTypeKey(const DisEntityType& t) {
    return (quint64(t.kind) << 56) | (quint64(t.domain) << 48) | (quint64(t.country) << 32) |
           (quint64(t.category) << 24) | (quint64(t.subcategory) << 16) |
           (quint64(t.specific) << 8) | t.extra;
}
} // namespace

DisEntityTable::Applied DisEntityTable::apply(const DisEntityState& state, qint64 now) {
    const quint64 key = state.key();
    auto it = table.find(key);
    if (state.deactivated()) {
        if (it == table.end())
            return Ignored;
        table.erase(it);
        return Removed;
    }
    if (it != table.end()) {
        // Compared before the state is overwritten, since the old type is gone after that.
        // Unchanged types keep their text.
        if (disTypeKey(it->state.type) != disTypeKey(state.type))
            it->dottedType = state.type.dotted();
        it->state = state;
        it->heard = now;
        return Updated;
    }
    // Only a new identifier gets this far, so a full table still updates and removes the entities
    // it holds.
    if (table.size() >= maxEntities) {
        ++full;
        return Full;
    }
    earliest = std::min(earliest, now);
    table.insert(
        key,
        DisEntity{
            state, now,
            QStringLiteral("dis-%1-%2-%3").arg(state.site).arg(state.application).arg(state.entity),
            state.type.dotted()});
    return Added;
}

int DisEntityTable::expire(qint64 now, qint64 timeout) {
    // With earliest at 1000 and a timeout of 5000, the first scan comes at 6001. Updates leave
    // earliest alone, so it can lag behind, which costs a scan but misses no entity.
    if (table.isEmpty() || now - earliest <= timeout)
        return 0;
    int gone = 0;
    // Rebuilt from the survivors; if none stay, the next insertion sets it.
    earliest = std::numeric_limits<qint64>::max();
    for (auto it = table.begin(); it != table.end();) {
        if (now - it->heard > timeout) {
            it = table.erase(it);
            ++gone;
        } else {
            earliest = std::min(earliest, it->heard);
            ++it;
        }
    }
    return gone;
}
