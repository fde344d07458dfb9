// Fuzz target: a recording's bytes read as a replay reads them, frame by frame to the end or
// the damage, and once more through for its extent.
#include "fuzzsupport.h"
#include "recording/recordingfile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QString stage = fuzzsupport::setUp();
    (void)stage;
    RecordingReader reader;
    QString error;
    if (!reader.open(fuzzsupport::bytes(data, size), QStringLiteral("fuzz.rec"), &error))
        return 0;
    reader.extent();
    RecordedFrame frame;
    int frames = 0;
    while (reader.next(&frame) == RecordingReader::Frame)
        ++frames;
    // Every frame read counts, and the reader stops at its first damage for good.
    if (reader.framesRead() != frames ||
        (!reader.error().isEmpty() && reader.next(&frame) != RecordingReader::Damaged))
        __builtin_trap();
    return 0;
}
