// Tests of the recording file (host/recording): frames come back as written, and a cut or
// damaged file plays up to the damage and names the file and the byte where it begins.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "casename.h"
#include "recording/recordingfile.h"

namespace {

// The damage table and the expected total of seconds are written out for five frames, so a change
// here means changing both: block 6 is the end block only while blocks 1 to 5 are the frames.
const int frameCount = 5;

RecordingHeader sampleHeader() {
    RecordingHeader header;
    header.host = QStringLiteral("stagehost test");
    header.stage = QStringLiteral("basicstage");
    header.stageDir = QStringLiteral("/stage");
    header.options = QStringList{"--size", "160x120", "--overlay"};
    FileHash hash;
    hash.role = QStringLiteral("scenario");
    hash.path = QStringLiteral("scenario.xml");
    hash.digest = QByteArray(32, '\x5a');
    header.files << hash;
    return header;
}

// Frame n (from 1) holds a key, a document on frame 3, the pick pass and the update.
RecordedFrame sampleFrame(int n) {
    // The values depend on n, so a frame that is repeated, skipped or played out of order differs
    // from the one expected. Frame 2, for instance, has deltaTime 0.02, keep 0 and wandScreen 2.
    RecordedFrame frame;
    frame.deltaTime = 0.01 * n;
    frame.keep = n % 2;
    frame.wandScreen = n % 3;
    frame.eyes.centre[1] = n;
    frame.eyes.left[0] = -0.03;
    SceneCall key;
    key.kind = SceneCall::Key;
    key.flag = Qt::Key_Up;
    key.state = true;
    frame.calls.append(key);
    // Only this frame carries a large, highly repetitive text, which gives the compression test
    // something to shrink and the payload damage cases a long payload to hit.
    if (n == 3) {
        SceneCall read;
        read.kind = SceneCall::ReadScene;
        read.data = QByteArray("<scenario><object object_id=\"a\"/></scenario>").repeated(50);
        read.state = true;
        frame.calls.append(read);
    }
    SceneCall pick;
    pick.kind = SceneCall::Pick;
    frame.calls.append(pick);
    SceneCall update;
    update.kind = SceneCall::Update;
    update.value[0] = frame.deltaTime;
    frame.calls.append(update);
    return frame;
}

// Doubles are compared exactly, without a tolerance, because a recording must give back the very
// values that were written. The sizes are compared first, so the loop over the calls can index
// both lists with one counter.
bool sameFrame(const RecordedFrame& a, const RecordedFrame& b) {
    if (a.deltaTime != b.deltaTime || a.keep != b.keep || a.wandScreen != b.wandScreen ||
        a.calls.calls().size() != b.calls.calls().size())
        return false;
    for (int i = 0; i < 3; ++i)
        if (a.eyes.centre[i] != b.eyes.centre[i] || a.eyes.left[i] != b.eyes.left[i] ||
            a.eyes.right[i] != b.eyes.right[i])
            return false;
    for (int i = 0; i < a.calls.calls().size(); ++i)
        if (!(a.calls.calls()[i] == b.calls.calls()[i]))
            return false;
    return true;
}

// Writes the header, the frames and one call after the last frame, then returns the bytes of the
// finished file. EXPECT is used because the ASSERT macros need a function returning void, so after
// a failure the function runs on. The writer still exists when the file is read back, so finish
// must already have put everything on disk.
QByteArray writeSample(const QString& path) {
    RecordingWriter writer;
    QString error;
    EXPECT_TRUE(writer.open(path, sampleHeader(), &error)) << error.toStdString();
    for (int n = 1; n <= frameCount; ++n)
        EXPECT_TRUE(writer.writeFrame(sampleFrame(n), &error)) << error.toStdString();
    // This single call belongs to no frame; play expects exactly one such call when the end block
    // was reached.
    SceneCallLog after;
    SceneCall picture;
    picture.kind = SceneCall::Host;
    picture.text = QStringLiteral("picture");
    picture.data = "/shots/last.png";
    after.append(picture);
    EXPECT_TRUE(writer.finish(after, &error)) << error.toStdString();
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Where each block starts: the header block, the frames, the end block, then the file's end;
// read from the lengths the blocks carry, as the format describes them.
QVector<int> blockStarts(const QByteArray& bytes) {
    QVector<int> starts;
    int at = recordingformat::fileHeaderSize;
    while (at + recordingformat::blockHeaderSize <= bytes.size()) {
        starts << at;
        // The stored length is four bytes, highest first, at offset 17 of the block header. They
        // are read as unsigned, since a plain char of 0x80 or more could turn negative and spoil
        // the sum. Bytes 0, 0, 1, 44 give 256 + 44 = 300.
        const uchar* length = reinterpret_cast<const uchar*>(bytes.constData()) + at + 17;
        const int stored = (length[0] << 24) | (length[1] << 16) | (length[2] << 8) | length[3];
        at += recordingformat::blockHeaderSize + stored;
    }
    // The closing entry lets a caller take starts[i + 1] as the end of block i, even for the last
    // block. Five frames give eight entries: header, frames, end block, file end.
    starts << at;
    return starts;
}

// When opening is refused only error is filled in; last then keeps its initial Frame and says
// nothing about the reading.
struct Played {
    bool opened = false;
    int frames = 0;
    RecordingReader::Result last = RecordingReader::Frame;
    bool ended = false;
    QString error;
};

Played play(const QString& path) {
    Played played;
    RecordingReader reader;
    QString error;
    played.opened = reader.open(path, &error);
    if (!played.opened) {
        played.error = error;
        return played;
    }
    RecordedFrame frame;
    // The same frame object is passed in every time, so next must replace its contents; calls left
    // over from the frame before would make the comparison fail.
    while ((played.last = reader.next(&frame)) == RecordingReader::Frame) {
        // Counting comes before comparing because sample frames are numbered from 1.
        ++played.frames;
        EXPECT_TRUE(sameFrame(frame, sampleFrame(played.frames))) << "frame " << played.frames;
    }
    // End alone does not tell a finished recording from one that stops between two blocks; ended
    // does.
    played.ended = reader.ended();
    if (played.ended) {
        EXPECT_EQ(reader.callsAfterTheEnd().calls().size(), 1);
    }
    played.error = reader.error();
    return played;
}

} // namespace

TEST(RecordingFile, FramesComeBackAsTheyWereWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath("run.rec");
    writeSample(path);
    RecordingReader reader;
    QString error;
    ASSERT_TRUE(reader.open(path, &error)) << error.toStdString();
    EXPECT_EQ(reader.header().stage, "basicstage");
    EXPECT_EQ(reader.header().options, sampleHeader().options);
    ASSERT_EQ(reader.header().files.size(), 1);
    EXPECT_EQ(reader.header().files[0].digest, QByteArray(32, '\x5a'));
    const RecordingReader::Extent extent = reader.extent();
    EXPECT_EQ(extent.frames, frameCount);
    // The sum is 0.15 seconds. It needs a tolerance because adding rounded doubles may not give
    // exactly the product on the right.
    EXPECT_NEAR(extent.seconds, 0.01 * (1 + 2 + 3 + 4 + 5), 1e-12);
    const Played played = play(path);
    EXPECT_EQ(played.frames, frameCount);
    EXPECT_EQ(played.last, RecordingReader::End);
    EXPECT_TRUE(played.ended);
    EXPECT_TRUE(played.error.isEmpty());
}

TEST(RecordingFile, TheDocumentIsCompressed) {
    QTemporaryDir dir;
    // The limit applies to the whole file, with all headers and the other four frames, not just to
    // the document.
    const QByteArray bytes = writeSample(dir.filePath("run.rec"));
    // The document of frame 3 alone is 2,250 bytes raw.
    EXPECT_LT(bytes.size(), 1200);
}

namespace {
enum class Damage { Cut, Flip };
// Refused means that open fails. Damaged means that open succeeds and next later reports the
// fault. Killed means that the file stops exactly between blocks, as when the recording program
// dies: playing ends without an error, but ended stays false.
enum class Outcome { Refused, Damaged, Killed };

struct DamageCase {
    const char* name;
    Damage damage;
    int block;  // -1: the file header; 0: the recording header; 1..5: frames; 6: the end block
    int within; // byte inside the block (negative: from the block's end)
    Outcome outcome;
    int frames; // frames played before the damage
};

class RecordingDamage : public ::testing::TestWithParam<DamageCase> {};

// clang-format off
const DamageCase damageCases[] = {
    {"EmptyFile",                Damage::Cut,  -1,  0, Outcome::Refused, 0},
    {"CutInTheFileHeader",       Damage::Cut,  -1,  5, Outcome::Refused, 0},
    {"FlippedFileTag",           Damage::Flip, -1,  0, Outcome::Refused, 0},
    {"FlippedVersion",           Damage::Flip, -1,  9, Outcome::Refused, 0},
    {"CutBeforeTheHeaderBlock",  Damage::Cut,   0,  0, Outcome::Refused, 0},
    {"CutInTheHeaderBlock",      Damage::Cut,   0, 10, Outcome::Refused, 0},
    {"FlippedHeaderPayload",     Damage::Flip,  0, -3, Outcome::Refused, 0},
    {"KilledBeforeTheFirstFrame",Damage::Cut,   1,  0, Outcome::Killed,  0},
    {"KilledAfterFrameTwo",      Damage::Cut,   3,  0, Outcome::Killed,  2},
    {"KilledBeforeTheEnd",       Damage::Cut,   6,  0, Outcome::Killed,  5},
    {"CutInFrameOnesHeader",     Damage::Cut,   1,  7, Outcome::Damaged, 0},
    {"CutInFrameThreesPayload",  Damage::Cut,   3, -5, Outcome::Damaged, 2},
    {"CutInTheEndBlock",         Damage::Cut,   6,  3, Outcome::Damaged, 5},
    {"FlippedBlockTag",          Damage::Flip,  2,  1, Outcome::Damaged, 1},
    {"FlippedBlockKind",         Damage::Flip,  2,  4, Outcome::Damaged, 1},
    {"FlippedFrameNumber",       Damage::Flip,  4,  8, Outcome::Damaged, 3},
    {"FlippedTime",              Damage::Flip,  2,  9, Outcome::Damaged, 1},
    {"FlippedStoredLength",      Damage::Flip,  3, 17, Outcome::Damaged, 2},
    {"FlippedRawLength",         Damage::Flip,  3, 23, Outcome::Damaged, 2},
    {"FlippedChecksum",          Damage::Flip,  5, 27, Outcome::Damaged, 4},
    {"FlippedPayload",           Damage::Flip,  3, -9, Outcome::Damaged, 2},
    {"FlippedLastPayloadByte",   Damage::Flip,  5, -1, Outcome::Damaged, 4},
    {"FlippedEndBlockCount",     Damage::Flip,  6,  8, Outcome::Damaged, 5},
};
// clang-format on
} // namespace

TEST_P(RecordingDamage, PlaysUpToTheDamageAndNamesTheFileAndTheByte) {
    const DamageCase& c = GetParam();
    QTemporaryDir dir;
    const QByteArray whole = writeSample(dir.filePath("whole.rec"));
    const QVector<int> starts = blockStarts(whole);
    // This must stop the test on failure, because the table's block numbers index starts directly,
    // up to starts[7] for the end of block 6.
    ASSERT_EQ(starts.size(), frameCount + 3);
    const int blockStart = c.block < 0 ? 0 : starts[c.block];
    const int blockEnd = c.block < 0 ? recordingformat::fileHeaderSize : starts[c.block + 1];
    // A within of -5 in block 3 gives starts[4] - 5, five bytes before frame 4 begins.
    const int at = c.within >= 0 ? blockStart + c.within : blockEnd + c.within;
    QByteArray bytes = whole;
    // A cut keeps the bytes before at, so within 0 leaves the preceding block complete. The
    // exclusive or toggles one bit and therefore changes the byte whatever its value.
    if (c.damage == Damage::Cut)
        bytes.truncate(at);
    else
        bytes[at] = char(bytes[at] ^ 0x10);
    const QString path = dir.filePath("damaged.rec");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing flushes the buffered bytes; the reader opens the file by its path and must find all
    // of them.
    file.close();

    const Played played = play(path);
    EXPECT_EQ(played.frames, c.frames);
    switch (c.outcome) {
    case Outcome::Refused:
        EXPECT_FALSE(played.opened);
        EXPECT_TRUE(played.error.contains(path)) << played.error.toStdString();
        break;
    case Outcome::Killed:
        ASSERT_TRUE(played.opened) << played.error.toStdString();
        EXPECT_EQ(played.last, RecordingReader::End);
        EXPECT_FALSE(played.ended);
        EXPECT_TRUE(played.error.isEmpty()) << played.error.toStdString();
        break;
    // The position expected is the block's start, not the changed byte: for FlippedChecksum it is
    // starts[5], not starts[5] + 27. The space after the number in the searched text keeps 12 from
    // matching 120.
    case Outcome::Damaged:
        ASSERT_TRUE(played.opened) << played.error.toStdString();
        EXPECT_EQ(played.last, RecordingReader::Damaged);
        EXPECT_TRUE(played.error.contains(path)) << played.error.toStdString();
        // The damage is said to begin where its block begins.
        EXPECT_TRUE(played.error.contains(QStringLiteral("at byte %1 ").arg(blockStart)))
            << played.error.toStdString() << " (block at " << blockStart << ")";
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, RecordingDamage, ::testing::ValuesIn(damageCases), CaseName());

TEST(RecordingFile, ABlockThatClaimsMoreThanTheFileHoldsIsRefusedWithoutReadingIt) {
    QTemporaryDir dir;
    QByteArray bytes = writeSample(dir.filePath("whole.rec"));
    const QVector<int> starts = blockStarts(bytes);
    // Frame 1's stored length becomes nearly 1 GiB: the reader must not reserve it.
    const int at = starts[1] + 17;
    // Only the two high bytes change, making the length at least 0x3fff0000, or 1,073,676,288,
    // which still fits a signed 32-bit int.
    bytes[at] = char(0x3f);
    bytes[at + 1] = char(0xff);
    QFile file(dir.filePath("huge.rec"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    const Played played = play(file.fileName());
    EXPECT_EQ(played.frames, 0);
    EXPECT_EQ(played.last, RecordingReader::Damaged);
    // The wording matters here: it shows that the length was found to run past the file's end,
    // rather than the block failing for some other reason.
    EXPECT_TRUE(played.error.contains("cut short")) << played.error.toStdString();
}
