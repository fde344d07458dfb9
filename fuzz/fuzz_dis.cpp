// Fuzz target: DIS datagrams through the PDU decoder, and what the host does with an Entity
// State PDU it accepts (dead reckoning, placement, heading). The type mapping file is not
// fuzzed here: Qt 5's own JSON parser leaks a few bytes on some malformed files.
#include <cmath>
#include <cstdlib>

#include "dis/deadreckoning.h"
#include "dis/geodesy.h"
#include "dis/pduparser.h"

namespace {

void check(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const DisDatagram d = parseDisDatagram(reinterpret_cast<const char*>(data), int(size));
    if (d.kind == DisDatagram::Refused) {
        check(!d.detail.isEmpty());
        return 0;
    }
    if (d.kind != DisDatagram::EntityState)
        return 0;
    const DisEntityState& s = d.state;
    check(s.marking.size() <= 11);
    check(std::sqrt(s.location[0] * s.location[0] + s.location[1] * s.location[1] +
                    s.location[2] * s.location[2]) <= disMaxRadius);
    static const DisPlacement local = DisPlacement::local(54.3, 10.1, 0, 1);
    static const DisPlacement tile = DisPlacement::earthTile();
    for (double t : {0.0, 0.5, 12.0}) {
        const DisReckoned r = deadReckon(s, t);
        double scene[3];
        local.place(r.location, scene);
        tile.place(r.location, scene);
        const DisAttitude a = DisPlacement::attitude(r.location, r.psi, r.theta, r.phi);
        (void)a;
    }
    return 0;
}
