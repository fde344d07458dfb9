// RecordingFile: the header, the frames and the blocks of a recording, written and read back.
#include "recording/recordingfile.h"

#include <QBuffer>
#include <QDataStream>
#include <QIODevice>
#include <cmath>
#include <cstring>
#include <zlib.h>

#include "base/escape.h"

using namespace recordingformat;

namespace {
// Fixed, so that the bytes do not depend on the Qt release that a writer or a reader is built
// with.
constexpr QDataStream::Version streamVersion = QDataStream::Qt_5_15;
// zlib inflates at most about 1032 bytes from one; a raw length beyond that is a lie that
// would otherwise make the reader reserve memory for nothing.
constexpr quint64 mostInflation = 1032;
// Frames the recording header and a frame may hold of their own, besides the calls.
constexpr quint32 mostOptions = 4096;

// The CRC runs on from the header into the payload, which gives the same value as one CRC over the
// two joined together.
quint32 checksum(const char* header, int headerSize, const QByteArray& payload) {
    uLong crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, reinterpret_cast<const Bytef*>(header), uInt(headerSize));
    crc = crc32(crc, reinterpret_cast<const Bytef*>(payload.constData()), uInt(payload.size()));
    return quint32(crc);
}

// Most significant byte first on every machine: blockTag 0x53524243 is stored as 53 52 42 43.
void putU32(char* at, quint32 value) {
    for (int i = 0; i < 4; ++i)
        at[i] = char((value >> (24 - 8 * i)) & 0xff);
}

quint32 getU32(const char* at) {
    quint32 value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | quint8(at[i]);
    // The quint8 cast above matters where char is signed: a byte such as 0xff would otherwise
    // widen to all ones and overwrite the bytes already shifted in.
    return value;
}

// The double's bit pattern is copied rather than converted, so the value comes back exactly. The
// high word goes first: 1.0 is stored as 3f f0 and six zero bytes.
void putF64(char* at, double value) {
    quint64 bits = 0;
    std::memcpy(&bits, &value, 8);
    putU32(at, quint32(bits >> 32));
    putU32(at + 4, quint32(bits));
}

double getF64(const char* at) {
    const quint64 bits = (quint64(getU32(at)) << 32) | getU32(at + 4);
    double value = 0;
    std::memcpy(&value, &bits, 8);
    return value;
}
} // namespace

// The order of the fields is the format: decodeOverlay() must read the same fields in the same
// order.
QByteArray recordedhost::encodeOverlay(const OverlayText& text) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << text.shown << text.status << text.helpShown << text.helpTitle << text.help;
    return bytes;
}

bool recordedhost::decodeOverlay(const QByteArray& bytes, OverlayText* text) {
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    // Decoded into a local, so that *text keeps its old value when the bytes are bad. Bytes left
    // over after the last field are refused as well as missing ones.
    OverlayText read;
    in >> read.shown >> read.status >> read.helpShown >> read.helpTitle >> read.help;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    *text = read;
    return true;
}

QByteArray recordedhost::encodeLabels(const QVector<OverlayLabel>& labels) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    // The count goes first so that decodeLabels() can check it before it makes room for the
    // labels.
    out << quint32(labels.size());
    for (const OverlayLabel& label : labels)
        out << label.text << label.eye[0] << label.eye[1] << label.eye[2];
    return bytes;
}

// The count is held against the size of the data before anything is allocated. 28 is a text length
// of 4 bytes and three doubles of 8, so 60 bytes can hold at most two labels (4 + 2 * 28), and a
// count of 3 is refused. *labels changes only on success.
bool recordedhost::decodeLabels(const QByteArray& bytes, QVector<OverlayLabel>* labels) {
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    quint32 count = 0;
    in >> count;
    // Each label takes at least its text's length and three numbers.
    if (in.status() != QDataStream::Ok || count > quint32(bytes.size() / 28))
        return false;
    QVector<OverlayLabel> read;
    read.resize(int(count));
    for (OverlayLabel& label : read)
        in >> label.text >> label.eye[0] >> label.eye[1] >> label.eye[2];
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    *labels = read;
    return true;
}

QByteArray RecordingHeader::encode() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    // The options are written as a count and single strings, which lets decode() limit the count
    // before it reads any of them.
    out << host << stage << stageDir << workingDir << quint32(options.size());
    for (const QString& option : options)
        out << option;
    out << encodeHashes(files);
    return bytes;
}

// The fields are read in the order encode() writes them. *header is assigned only when every
// field, the file digests included, has been read and no bytes remain.
bool RecordingHeader::decode(const QByteArray& bytes, RecordingHeader* header) {
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    RecordingHeader read;
    quint32 count = 0;
    in >> read.host >> read.stage >> read.stageDir >> read.workingDir >> count;
    if (in.status() != QDataStream::Ok || count > mostOptions)
        return false;
    // The status is tested on each pass, so a count larger than the data ends the loop at the
    // first missing string instead of adding empty options up to the count.
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString option;
        in >> option;
        read.options << option;
    }
    QByteArray hashes;
    in >> hashes;
    if (in.status() != QDataStream::Ok || !in.atEnd() || !decodeHashes(hashes, &read.files))
        return false;
    *header = read;
    return true;
}

// The calls go in as one byte array with its own length, so decode() can check that the frame's
// fields end exactly where the payload does before it looks into the calls.
QByteArray RecordedFrame::encode() const {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(streamVersion);
    out << deltaTime << keep << qint32(wandScreen);
    for (int i = 0; i < 3; ++i)
        out << eyes.centre[i] << eyes.left[i] << eyes.right[i];
    out << calls.encode();
    return bytes;
}

// Works in two stages: the fixed fields are read and checked first, then SceneCallLog decodes the
// calls and supplies its own message in *error. *frame is untouched unless both succeed.
bool RecordedFrame::decode(const QByteArray& bytes, RecordedFrame* frame, QString* error) {
    QDataStream in(bytes);
    in.setVersion(streamVersion);
    RecordedFrame read;
    qint32 wand = 0;
    in >> read.deltaTime >> read.keep >> wand;
    for (int i = 0; i < 3; ++i)
        in >> read.eyes.centre[i] >> read.eyes.left[i] >> read.eyes.right[i];
    QByteArray calls;
    in >> calls;
    if (in.status() != QDataStream::Ok || !in.atEnd()) {
        *error = QStringLiteral("the frame's fields are cut short");
        return false;
    }
    // The reader adds the time step to its clock and the replay passes it to the frame loop, so a
    // NaN, an infinity or a negative step is stopped here.
    if (!std::isfinite(read.deltaTime) || read.deltaTime < 0 || wand < 0) {
        *error = QStringLiteral("the frame's time step or wand screen is out of range");
        return false;
    }
    read.wandScreen = wand;
    if (!SceneCallLog::decode(calls, &read.calls, error))
        return false;
    *frame = read;
    return true;
}

// The count and the time are reset first, because writeBlock() puts both into every block: the
// header block must carry number 0 and time 0.
bool RecordingWriter::open(const QString& path, const RecordingHeader& header, QString* error) {
    file.setFileName(path);
    written = 0;
    time = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        *error = QStringLiteral("cannot write recording %1: %2").arg(path, file.errorString());
        return false;
    }
    char start[fileHeaderSize];
    // Only the eight letters are copied; the terminating zero of fileTag is not part of the
    // format.
    std::memcpy(start, fileTag, 8);
    // The version is stored high byte first, so version 1 is the bytes 00 01. The two flag bytes
    // after it are zero.
    start[8] = char(version >> 8);
    start[9] = char(version & 0xff);
    start[10] = start[11] = 0;
    if (file.write(start, fileHeaderSize) != fileHeaderSize || !file.flush()) {
        *error = QStringLiteral("cannot write recording %1: %2").arg(path, file.errorString());
        file.close();
        return false;
    }
    return writeBlock(HeaderBlock, header.encode(), error);
}

// The count and the time move on only after the block is written, so a block carries the time at
// which its frame starts. With two steps of 0.5 s, frame 1 has time 0, frame 2 has 0.5, and the
// end block has count 2 and time 1.0.
bool RecordingWriter::writeFrame(const RecordedFrame& frame, QString* error) {
    if (!writeBlock(FrameBlock, frame.encode(), error))
        return false;
    ++written;
    time += frame.deltaTime;
    return true;
}

// Without an open file there is nothing to end, and that counts as success. The file is closed
// even when the end block cannot be written.
bool RecordingWriter::finish(const SceneCallLog& after, QString* error) {
    if (!file.isOpen())
        return true;
    const bool ok = writeBlock(EndBlock, after.encode(), error);
    // Taken before the file closes, because bytes() answers from this value afterwards.
    finalSize = file.size();
    file.close();
    return ok;
}

// Compresses the payload, builds the 29-byte header in front of it and writes both together. Every
// multi-byte field is big-endian, at the offsets that readBlock() uses.
bool RecordingWriter::writeBlock(BlockKind kind, const QByteArray& raw, QString* error) {
    // compressBound() gives the largest size the result can have. compress2() then replaces
    // storedSize with the actual length, to which the buffer is cut below.
    uLongf storedSize = compressBound(uLong(raw.size()));
    QByteArray stored(int(storedSize), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(stored.data()), &storedSize,
                  reinterpret_cast<const Bytef*>(raw.constData()), uLong(raw.size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK ||
        storedSize > maxBlockBytes || quint64(raw.size()) > maxBlockBytes) {
        *error = QStringLiteral("cannot write recording %1: a block of %2 bytes is too large")
                     .arg(file.fileName())
                     .arg(raw.size());
        return false;
    }
    stored.resize(int(storedSize));
    char header[blockHeaderSize];
    putU32(header, blockTag);
    header[4] = char(kind);
    // A frame block is numbered before it is counted, hence the added 1: the first frame is
    // written while the count is 0 and gets number 1. The end block holds the count itself.
    putU32(header + 5, quint32(kind == EndBlock ? written : written + (kind == FrameBlock)));
    putF64(header + 9, time);
    putU32(header + 17, quint32(stored.size()));
    putU32(header + 21, quint32(raw.size()));
    // The checksum covers the header from the kind to the raw length and then the compressed
    // payload. The 8 bytes left out are the tag and the CRC field itself, so 21 of the 29 header
    // bytes are included.
    putU32(header + 25, checksum(header + 4, blockHeaderSize - 8, stored));
    // One write of the whole block, then to the system, so that a kill leaves it whole or cut.
    QByteArray block(header, blockHeaderSize);
    block += stored;
    if (file.write(block) != block.size() || !file.flush()) {
        *error = QStringLiteral("cannot write recording %1: %2")
                     .arg(file.fileName(), file.errorString());
        return false;
    }
    return true;
}

bool RecordingReader::open(const QString& path, QString* error) {
    // Opened again, it reads from the start.
    file.close();
    name = path;
    file.setFileName(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read recording %1: %2")
                     .arg(escapedControls(path), file.errorString());
        return false;
    }
    device = &file;
    return start(error);
}

bool RecordingReader::open(const QByteArray& bytes, const QString& label, QString* error) {
    name = label;
    // The bytes are held in a member because the QBuffer works on the array it is pointed at and
    // does not own it.
    memory = bytes;
    buffer = std::make_unique<QBuffer>(&memory);
    buffer->open(QIODevice::ReadOnly);
    device = buffer.get();
    return start(error);
}

// Both open() functions end here. All state of an earlier recording is cleared before the first
// read; a problem left over would make next() report damage at once.
bool RecordingReader::start(QString* error) {
    frames = 0;
    clock = 0;
    endSeen = false;
    after.clear();
    problem.clear();
    const QByteArray start = device->read(fileHeaderSize);
    if (start.size() < fileHeaderSize || std::memcmp(start.constData(), fileTag, 8) != 0) {
        *error = QStringLiteral("%1 is not a stagehost recording").arg(escapedControls(name));
        return false;
    }
    const quint16 fileVersion = quint16((quint8(start[8]) << 8) | quint8(start[9]));
    if (fileVersion != version) {
        *error = QStringLiteral("%1 is a recording of format version %2; this host reads "
                                "version %3")
                     .arg(escapedControls(name))
                     .arg(fileVersion)
                     .arg(version);
        return false;
    }
    quint8 kind = 0;
    quint32 number = 0;
    double time = 0;
    QByteArray raw;
    // The offset is noted before the block is read, so that a message names where the block begins
    // and not where reading stopped.
    const qint64 at = device->pos();
    const BlockResult read = readBlock(&kind, &number, &time, &raw, true);
    // A damaged block has already set the problem inside readBlock(). The two cases here are those
    // it cannot know: a whole block that is not a readable header, and a file that holds nothing
    // after its first 12 bytes.
    if (read == BlockResult::Ok && (kind != HeaderBlock || !RecordingHeader::decode(raw, &head)))
        problem = QStringLiteral("recording %1 is damaged at byte %2: its header cannot be read")
                      .arg(escapedControls(name))
                      .arg(at);
    else if (read == BlockResult::AtEnd)
        problem = QStringLiteral("recording %1 ends at byte %2, before its header")
                      .arg(escapedControls(name))
                      .arg(at);
    if (!problem.isEmpty() || read == BlockResult::Damaged) {
        *error = problem;
        return false;
    }
    return true;
}

// Setting the problem also stops the reader: next() returns Damaged from then on without reading
// further. The frame in the message is the last one that was decoded whole.
RecordingReader::Result RecordingReader::damaged(qint64 offset, const QString& why) {
    problem = QStringLiteral("recording %1 is damaged at byte %2 (%3); it plays up to frame %4")
                  .arg(escapedControls(name))
                  .arg(offset)
                  .arg(why)
                  .arg(frames);
    return Damaged;
}

// The lengths are checked before the payload is read, the checksum before the time is judged, and
// the payload is inflated last. *kind, *number and *time are filled in early, so they count only
// when the result is Ok. On Ok the device stands at the next block.
RecordingReader::BlockResult RecordingReader::readBlock(quint8* kind, quint32* number, double* time,
                                                        QByteArray* raw, bool decompress) {
    const qint64 at = device->pos();
    const QByteArray header = device->read(blockHeaderSize);
    // No bytes at all is the clean end between two blocks; from 1 to 28 bytes is a header cut
    // short, which is damage.
    if (header.isEmpty())
        return BlockResult::AtEnd;
    auto fail = [&](const QString& why) {
        damaged(at, why);
        return BlockResult::Damaged;
    };
    if (header.size() < blockHeaderSize)
        return fail(QStringLiteral("a block's header is cut short"));
    if (getU32(header.constData()) != blockTag)
        return fail(QStringLiteral("no block starts there"));
    *kind = quint8(header[4]);
    *number = getU32(header.constData() + 5);
    *time = getF64(header.constData() + 9);
    const quint32 storedSize = getU32(header.constData() + 17);
    const quint32 rawSize = getU32(header.constData() + 21);
    const quint32 crc = getU32(header.constData() + 25);
    if (*kind != HeaderBlock && *kind != FrameBlock && *kind != EndBlock)
        return fail(QStringLiteral("a block of unknown kind %1").arg(*kind));
    // The lengths have not been confirmed by the checksum yet, so they are bounded first. A stored
    // length of 10 allows a raw length of at most 10 * 1032 + 64 = 10384 bytes.
    if (storedSize > maxBlockBytes || rawSize > maxBlockBytes ||
        quint64(rawSize) > quint64(storedSize) * mostInflation + 64)
        return fail(QStringLiteral("a block claims %1 bytes").arg(qMax(storedSize, rawSize)));
    // The payload's length is checked against what the file holds before it is read.
    if (qint64(storedSize) > device->size() - device->pos())
        return fail(QStringLiteral("a block of %1 bytes is cut short").arg(storedSize));
    const QByteArray stored = device->read(storedSize);
    if (stored.size() != int(storedSize))
        return fail(QStringLiteral("a block of %1 bytes is cut short").arg(storedSize));
    if (checksum(header.constData() + 4, blockHeaderSize - 8, stored) != crc)
        return fail(QStringLiteral("a block's checksum is wrong"));
    if (!std::isfinite(*time) || *time < 0)
        return fail(QStringLiteral("a block's time is out of range"));
    // extent() stops here: the payload has been read and its checksum verified, but *raw is left
    // alone.
    if (!decompress)
        return BlockResult::Ok;
    raw->resize(int(rawSize));
    // uncompress() takes the room available in rawLength and returns the length produced. Anything
    // but exactly the promised length is damage, so *raw never has an unfilled tail.
    uLongf rawLength = rawSize;
    if (uncompress(reinterpret_cast<Bytef*>(raw->data()), &rawLength,
                   reinterpret_cast<const Bytef*>(stored.constData()),
                   uLong(stored.size())) != Z_OK ||
        rawLength != rawSize)
        return fail(QStringLiteral("a block does not inflate to its length"));
    return BlockResult::Ok;
}

// Returns the frames in order and checks that their numbers run without a gap. Damage and the end
// block are both remembered, so further calls give the same answer without reading.
RecordingReader::Result RecordingReader::next(RecordedFrame* frame) {
    if (!problem.isEmpty())
        return Damaged;
    if (endSeen)
        return End;
    const qint64 at = device->pos();
    quint8 kind = 0;
    quint32 number = 0;
    double time = 0;
    QByteArray raw;
    const BlockResult read = readBlock(&kind, &number, &time, &raw, true);
    if (read == BlockResult::Damaged)
        return Damaged;
    // A killed run's file ends after a whole frame, without its end block.
    if (read == BlockResult::AtEnd)
        return End;
    if (kind == EndBlock) {
        // A count that differs from the frames read means that blocks are missing, even though
        // each block that was read is whole.
        if (number != quint32(frames))
            return damaged(at, QStringLiteral("the end block counts %1 frames").arg(number));
        QString why;
        if (!SceneCallLog::decode(raw, &after, &why))
            return damaged(at, why);
        // Set only once the calls in the end block have been decoded, so ended() does not hold for
        // a recording whose last block is unreadable.
        endSeen = true;
        return End;
    }
    if (kind != FrameBlock)
        return damaged(at, QStringLiteral("a second header"));
    // Numbers start at 1: after three frames only number 4 is accepted, so a lost or repeated
    // block is noticed.
    if (number != quint32(frames) + 1)
        return damaged(
            at, QStringLiteral("frame %1 where frame %2 belongs").arg(number).arg(frames + 1));
    QString why;
    if (!RecordedFrame::decode(raw, frame, &why))
        return damaged(at, why);
    // Counted after the decoding, so that a damage message does not include the frame that failed.
    ++frames;
    clock = time + frame->deltaTime;
    return Frame;
}

// Reads on from the current position and then puts the device back, so it can be called between
// frames. Frame numbers count from the start of the recording, so the number of the last block is
// the total.
RecordingReader::Extent RecordingReader::extent() {
    Extent extent;
    const qint64 was = device->pos();
    const QString hadProblem = problem;
    const int hadFrames = frames;
    quint8 kind = 0;
    quint32 number = 0;
    double time = 0;
    QByteArray raw;
    // The last frame's time step is inside its payload; the end block carries the total.
    while (readBlock(&kind, &number, &time, &raw, false) == BlockResult::Ok) {
        if (kind == FrameBlock) {
            extent.frames = int(number);
            // This is the time at which the frame starts. For three steps of 0.5 s a killed run
            // gives 1.0, while the end block gives 1.5.
            extent.seconds = time;
        } else if (kind == EndBlock) {
            extent.seconds = time;
            break;
        }
    }
    // readBlock() records damage in the problem. Without this line, damage further on would stop
    // next() before it had played the whole frames ahead of it.
    problem = hadProblem;
    frames = hadFrames;
    device->seek(was);
    return extent;
}
