// RecordingFile: a run's recording on disk, written a frame at a time and read back block by block.
#ifndef RECORDINGFILE_H
#define RECORDINGFILE_H

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVector>
#include <memory>

#include "calls/scenecalls.h"
#include "config/filehashes.h"
#include "geometry/projection.h"
#include "rendering/overlay.h"

// What a replay needs before the first frame: the stage, the options that shape the
// pictures, and the files the run read with their digests.
struct RecordingHeader {
    QString host;            // the recording host's version line
    QString stage;           // --stage as given: a name or a plug-in file
    QString stageDir;        // the stage directory, absolute
    QString workingDir;      // where the run started: relative paths of its options start there
    QStringList options;     // the run's arguments; a replay keeps those that shape the pictures
    QVector<FileHash> files; // the files read, with their digests

    QByteArray encode() const;
    static bool decode(const QByteArray& bytes, RecordingHeader* header);
};

// One frame as the run made it: its calls in order (the pick pass and the update among
// them), its time step, whether its pictures were kept, the wand's screen and the eyes.
struct RecordedFrame {
    double deltaTime = 0;
    bool keep = false;
    int wandScreen = 0;
    Eyes eyes;
    SceneCallLog calls;

    QByteArray encode() const;
    static bool decode(const QByteArray& bytes, RecordedFrame* frame, QString* error);
};

// The host's own values among a frame's calls (SceneCall::Host, by name): a picture written
// from the last kept frame (data: its path, UTF-8), as the cluster sends it, and the overlay
// the frame shows (data: encodeOverlay) and the objects' labels (encodeLabels).
namespace recordedhost {
const QString picture = QStringLiteral("picture");
const QString overlay = QStringLiteral("overlay");
const QString labels = QStringLiteral("labels");
QByteArray encodeOverlay(const OverlayText& text);
bool decodeOverlay(const QByteArray& bytes, OverlayText* text);
QByteArray encodeLabels(const QVector<OverlayLabel>& labels);
bool decodeLabels(const QByteArray& bytes, QVector<OverlayLabel>* labels);
} // namespace recordedhost

// The file format (docs/recording.md): a file header, then self-delimiting blocks, each
// compressed on its own and checksummed, so that a run cut short leaves every whole frame.
namespace recordingformat {
constexpr char fileTag[] = "STAGEREC"; // 8 bytes, then quint16 version and quint16 flags
constexpr int fileHeaderSize = 12;
constexpr quint16 version = 1;
constexpr quint32 blockTag = 0x53524243; // "SRBC"
// tag, kind, frame, time, stored length, raw length, CRC-32
constexpr int blockHeaderSize = 4 + 1 + 4 + 8 + 4 + 4 + 4;
enum BlockKind : quint8 { HeaderBlock = 'H', FrameBlock = 'F', EndBlock = 'E' };
// A block larger than this is refused without reading it: a recording's largest block is a
// scenario document, which the live feed bounds far below.
constexpr quint32 maxBlockBytes = 1u << 30;
} // namespace recordingformat

// Writes a recording as the run goes: every block reaches the file (not only a buffer of
// this process) before write returns, so a killed run leaves its whole frames behind.
class RecordingWriter {
  public:
    // Creates or truncates path and writes the file header and the recording's header.
    bool open(const QString& path, const RecordingHeader& header, QString* error);
    bool writeFrame(const RecordedFrame& frame, QString* error);
    // The end block: the number of frames, the time they cover and the calls made after the
    // last frame (the pictures written from it). The file is closed.
    bool finish(const SceneCallLog& after, QString* error);
    bool isOpen() const { return file.isOpen(); }
    int frames() const { return written; }
    qint64 bytes() const { return file.isOpen() ? file.size() : finalSize; }

  private:
    bool writeBlock(recordingformat::BlockKind kind, const QByteArray& raw, QString* error);

    QFile file;
    int written = 0;
    double time = 0;
    qint64 finalSize = 0;
};

// Reads a recording block by block: memory stays that of one block. A cut or damaged file
// plays up to its last whole frame; the reader then names the file and the byte offset
// where the damage begins.
class RecordingReader {
  public:
    enum Result { Frame, End, Damaged };

    // Opens path and reads the file header and the recording's header; false with *error
    // (naming the file) when it is not a recording this host reads.
    bool open(const QString& path, QString* error);
    // Reads from bytes in memory (for the fuzz target); name stands for the file's.
    bool open(const QByteArray& bytes, const QString& name, QString* error);
    const RecordingHeader& header() const { return head; }

    // The next frame; End after the end block (or at the file's end right after a whole
    // frame when the run was killed: then ended() is false); Damaged with error() set.
    Result next(RecordedFrame* frame);
    // Whether the file ended with its end block, and the calls that block holds.
    bool ended() const { return endSeen; }
    const SceneCallLog& callsAfterTheEnd() const { return after; }
    int framesRead() const { return frames; }
    // The recorded time at the start of the next frame.
    double time() const { return clock; }
    QString error() const { return problem; }

    // Frames and time of the whole file, read through without decoding the calls; for
    // progress and the time bar. Stops quietly at damage.
    struct Extent {
        int frames = 0;
        double seconds = 0;
    };
    Extent extent();

  private:
    bool start(QString* error);
    // Reads the next block's header and payload, checked; false at the end or at damage.
    enum class BlockResult { Ok, AtEnd, Damaged };
    BlockResult readBlock(quint8* kind, quint32* number, double* time, QByteArray* raw,
                          bool decompress);
    Result damaged(qint64 offset, const QString& why);

    QFile file;
    QByteArray memory;
    std::unique_ptr<QBuffer> buffer;
    QIODevice* device = nullptr;
    QString name;
    RecordingHeader head;
    int frames = 0;
    double clock = 0;
    bool endSeen = false;
    SceneCallLog after;
    QString problem;
};

#endif
