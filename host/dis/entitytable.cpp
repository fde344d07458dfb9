// DisEntityTable: adding, replacing and removing entities.
#include "dis/entitytable.h"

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
        it->state = state;
        it->heard = now;
        return Updated;
    }
    if (table.size() >= maxEntities) {
        ++full;
        return Full;
    }
    table.insert(key, DisEntity{state, now});
    return Added;
}

int DisEntityTable::expire(qint64 now, qint64 timeout) {
    int gone = 0;
    for (auto it = table.begin(); it != table.end();) {
        if (now - it->heard > timeout) {
            it = table.erase(it);
            ++gone;
        } else {
            ++it;
        }
    }
    return gone;
}
