// Fuzz target: tracker datagrams read as the tracker feed reads them.

#include "fuzzsupport.h"
#include "tracking/trackerparser.h"

namespace {

void stop(const char* why) {
    fuzzsupport::fail("fuzz_tracker", why);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray datagram = fuzzsupport::bytes(data, size);
    TrackerDatagram read;
    TrackerProblem problem;
    if (!parseTrackerDatagram(datagram, &read, &problem)) {
        // A refusal names a line of the datagram, quoted as it came.
        if (problem.line < 1 || problem.reason.isEmpty() || !datagram.contains(problem.text))
            stop("a refusal without its line or its reason");
        return 0;
    }
    // A datagram read whole gives valid poses only as rotations, with each id once.
    for (int i = 0; i < read.bodies.size(); ++i) {
        const TrackerBody& body = read.bodies[i];
        if (body.pose.valid != (body.quality >= 0))
            stop("a body's pose is valid against its quality");
        for (int j = 0; j < i; ++j)
            if (read.bodies[j].id == body.id)
                stop("a body id twice");
    }
    for (const TrackerFlystick& stick : read.flysticks)
        if (stick.buttonWords.size() * 32 < stick.buttonCount)
            stop("a flystick's buttons beyond its words");
    return 0;
}
