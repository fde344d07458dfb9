// Fuzz target: a recording's bytes read as a replay reads them, frame by frame to the end or
// the damage, and once more through for its extent.

#include "fuzzsupport.h"
#include "recording/recordingfile.h"

namespace {

void stop(const char* why) {
    fuzzsupport::fail("fuzz_recording", why);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzzsupport::setUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RecordingReader reader;
    QString error;
    if (!reader.open(fuzzsupport::bytes(data, size), QStringLiteral("fuzz.rec"), &error)) {
        if (!error.contains(QStringLiteral("fuzz.rec")))
            stop("a refusal that does not name the file");
        return 0;
    }
    const RecordingReader::Extent extent = reader.extent();
    RecordedFrame frame;
    int frames = 0;
    RecordingReader::Result result;
    while ((result = reader.next(&frame)) == RecordingReader::Frame)
        ++frames;
    if (reader.framesRead() != frames || frames > extent.frames)
        stop("frames read that the extent does not count");
    // Damage is said with the file and its byte, and the reader stops there for good.
    if (result == RecordingReader::Damaged &&
        (!reader.error().contains(QStringLiteral("fuzz.rec is damaged at byte")) ||
         reader.next(&frame) != RecordingReader::Damaged))
        stop("damage without its place, or read past");
    return 0;
}
