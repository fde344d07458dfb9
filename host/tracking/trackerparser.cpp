// TrackerDatagram: reading the lines of a datagram, their blocks and their numbers.
#include "tracking/trackerparser.h"

#include <QList>
#include <cmath>
#include <limits>

#include "base/escape.h"

namespace {

// Line kinds that trackers send and the host has no use for: markers, calibration, other
// kinds of tracked things.
const char* const ignoredKinds[] = {"3d",    "6dcal", "6df", "6dmt", "6dmt2",
                                    "6dmtr", "6di",   "6dj", "gl",   "glcal"};

// More blocks than this on a line is not a tracker's.
const int maxCount = 10000;

// "1 value", "2 values".
QString values(quint64 count) {
    return count == 1 ? QStringLiteral("1 value") : QStringLiteral("%1 values").arg(count);
}

// Compares whole words, so "6df" in the list does not swallow "6df2", which readLine needs.
bool isIgnored(const QByteArray& kind) {
    for (const char* ignored : ignoredKinds)
        if (kind == ignored)
            return true;
    return false;
}

// A line split into its leading words ("6d", "2") and its bracketed blocks' values.
struct SplitLine {
    // Never empty: splitting even an empty head gives one empty word, so words[0] can be read
    // without a check.
    QList<QByteArray> words;
    QVector<QList<QByteArray>> blocks;
};

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Everything before the first '[' is split into words, the rest into blocks. "6d 1 [0 1.0][5 6 7]"
// gives the words "6d" and "1" and two blocks of 2 and 3 values. On failure *out may hold the
// blocks read so far.
bool splitLine(const QByteArray& line, SplitLine* out, QString* reason) {
    const int open = line.indexOf('[');
    const QByteArray head = open < 0 ? line : line.left(open);
    out->words = head.simplified().split(' ');
    int at = open < 0 ? line.size() : open;
    while (at < line.size()) {
        if (isSpace(line[at])) {
            ++at;
            continue;
        }
        // Between blocks only spaces and tabs may stand. Columns are reported from 1, at from 0.
        if (line[at] != '[') {
            *reason = QStringLiteral("text outside the blocks at column %1").arg(at + 1);
            return false;
        }
        const int close = line.indexOf(']', at);
        // A '[' before the next ']' means that the current block was never closed: in "[1 [2]" the
        // second bracket is at 3 and the close at 5, so the line is refused and not read as one
        // odd block.
        const int nested = line.indexOf('[', at + 1);
        if (close < 0 || (nested >= 0 && nested < close)) {
            *reason = QStringLiteral("the block at column %1 is not closed").arg(at + 1);
            return false;
        }
        const QByteArray inside = line.mid(at + 1, close - at - 1).simplified();
        // Splitting an empty text would give one empty value, so "[]" is made a block of no values
        // here. A flystick without buttons or controllers relies on that.
        out->blocks << (inside.isEmpty() ? QList<QByteArray>() : inside.split(' '));
        at = close + 1;
    }
    return true;
}

bool finiteNumber(const QByteArray& text, double* out, QString* reason) {
    bool ok = false;
    *out = text.toDouble(&ok);
    if (!ok) {
        *reason = QStringLiteral("\"%1\" is not a number").arg(escapedBytes(text));
        return false;
    }
    if (!std::isfinite(*out)) {
        *reason = QStringLiteral("\"%1\" is not a finite number").arg(escapedBytes(text));
        return false;
    }
    return true;
}

// A whole number from 0 to max, written as one.
bool wholeNumber(const QByteArray& text, quint64 max, quint64* out, QString* reason) {
    bool ok = false;
    *out = text.toULongLong(&ok);
    // toULongLong would accept a leading plus sign; it is refused here to keep to plain digits.
    if (!ok || text.startsWith('+')) {
        *reason = QStringLiteral("\"%1\" is not a whole number").arg(escapedBytes(text));
        return false;
    }
    if (*out > max) {
        *reason = QStringLiteral("%1 is more than %2").arg(escapedBytes(text)).arg(max);
        return false;
    }
    return true;
}

// The columns of a rotation are of unit length, square to each other and right-handed.
bool isRotation(const double* m) {
    // Columns lie one after the other in m, so column a starts at m[3 * a].
    auto dot = [m](int a, int b) {
        return m[3 * a] * m[3 * b] + m[3 * a + 1] * m[3 * b + 1] + m[3 * a + 2] * m[3 * b + 2];
    };
    // Takes b from a upwards, which covers each pair of columns once: a column with itself must
    // give 1, two different ones 0, within rotationTolerance.
    for (int a = 0; a < 3; ++a)
        for (int b = a; b < 3; ++b)
            if (std::abs(dot(a, b) - (a == b ? 1.0 : 0.0)) > rotationTolerance)
                return false;
    // After the test above the determinant is close to 1 or -1, so its sign is enough; a negative
    // one is a mirror image.
    const double determinant = m[0] * (m[4] * m[8] - m[5] * m[7]) -
                               m[3] * (m[1] * m[8] - m[2] * m[7]) +
                               m[6] * (m[1] * m[5] - m[2] * m[4]);
    return determinant > 0;
}

// Reads the blocks of one body or flystick in turn, each checked for its number of values.
class BlockReader {
  public:
    // first is the index of the thing's first block, and next moves on by one with every take(),
    // even a failed one. The index is not checked against the end, so blockCount() must have
    // passed before. blocks is kept by reference and has to outlive the reader.
    BlockReader(const QVector<QList<QByteArray>>& blocks, int first, const QString& what)
        : blocks(blocks), next(first), what(what) {}

    // The next block, which must hold count values (named by layout, as in "[x y z]").
    bool take(int count, const char* layout, QList<QByteArray>* out, QString* reason) {
        *out = blocks[next++];
        if (out->size() == count)
            return true;
        *reason = QStringLiteral("%1: %2 has %3, not %4")
                      .arg(what, QLatin1String(layout), values(quint64(out->size())))
                      .arg(count);
        return false;
    }
    // out must have room for count numbers; those before a bad one are already stored when this
    // fails.
    bool numbers(int count, const char* layout, double* out, QString* reason) {
        QList<QByteArray> values;
        if (!take(count, layout, &values, reason))
            return false;
        for (int i = 0; i < count; ++i)
            if (!finiteNumber(values[i], &out[i], reason)) {
                *reason = QStringLiteral("%1: %2").arg(what, *reason);
                return false;
            }
        return true;
    }
    // The id and quality at the start of a block; the id below idLimit.
    bool idAndQuality(const QList<QByteArray>& values, quint64 idLimit, int* id, double* quality,
                      QString* reason) {
        quint64 number = 0;
        // The block must have been taken with at least two values. idLimit has to be 1 or more, or
        // the subtraction wraps round; readFlysticks meets this because with 0 calibrated it lets
        // no flystick follow.
        if (!wholeNumber(values[0], idLimit - 1, &number, reason) ||
            !finiteNumber(values[1], quality, reason)) {
            *reason = QStringLiteral("%1: %2").arg(what, *reason);
            return false;
        }
        *id = int(number);
        return true;
    }
    // Takes two blocks, the position and then the rotation, so it must be called right after the
    // block with the id and quality.
    bool pose(TrackedPose* pose, double quality, const char* positionLayout, int positionCount,
              QString* reason) {
        // Six places for a body, whose block carries three angles after the position; a flystick
        // fills only three. The angles must be finite numbers but are not used, as the matrix
        // already gives the rotation.
        double position[6];
        if (!numbers(positionCount, positionLayout, position, reason) ||
            !numbers(9, "[b0 ... b8]", pose->rotation, reason))
            return false;
        // The datagram has millimetres, TrackedPose metres: 1250 becomes 1.25.
        for (int i = 0; i < 3; ++i)
            pose->position[i] = position[i] / 1000.0;
        // With a negative quality the pose is marked invalid and its matrix is not tested, so
        // something out of sight may be sent with a matrix of zeros without the whole datagram
        // being refused.
        pose->valid = quality >= 0;
        if (pose->valid && !isRotation(pose->rotation)) {
            *reason = QStringLiteral("%1: [b0 ... b8] is not a rotation").arg(what);
            return false;
        }
        return true;
    }

  private:
    const QVector<QList<QByteArray>>& blocks;
    int next;
    QString what;
};

// The "<count>" words of a line: kind plus whole numbers.
bool counts(const SplitLine& line, int expected, quint64* out, QString* reason) {
    if (line.words.size() != expected + 1) {
        *reason = QStringLiteral("\"%1\" needs %2 %3 before its blocks")
                      .arg(escapedBytes(line.words[0]))
                      .arg(expected)
                      .arg(expected == 1 ? "count" : "counts");
        return false;
    }
    // The limit of maxCount also keeps the later arithmetic small: with five blocks each, 10000
    // things come to 50000, well within int.
    for (int i = 0; i < expected; ++i)
        if (!wholeNumber(line.words[i + 1], maxCount, &out[i], reason))
            return false;
    return true;
}

// The blocks must be perThing for each of count things (named in the singular and plural).
bool blockCount(const SplitLine& line, quint64 count, int perThing, const char* thing,
                const char* things, QString* reason) {
    // Compared exactly, so both missing and surplus blocks are refused: "6d 2" needs 6. The block
    // indexes used by BlockReader rest on this.
    if (quint64(line.blocks.size()) == count * quint64(perThing))
        return true;
    *reason = QStringLiteral("\"%1\" counts %2 %3, but %4 %5 (%6 for each)")
                  .arg(escapedBytes(line.words[0]))
                  .arg(count)
                  .arg(QLatin1String(count == 1 ? thing : things))
                  .arg(line.blocks.size())
                  .arg(line.blocks.size() == 1 ? "block follows" : "blocks follow")
                  .arg(perThing);
    return false;
}

// A body is appended only once all its blocks have passed. Bodies before a bad one stay in
// *bodies; parseTrackerDatagram throws them away.
bool readBodies(const SplitLine& line, QVector<TrackerBody>* bodies, QString* reason) {
    quint64 count = 0;
    if (!counts(line, 1, &count, reason) || !blockCount(line, count, 3, "body", "bodies", reason))
        return false;
    for (quint64 i = 0; i < count; ++i) {
        BlockReader reader(line.blocks, int(3 * i), QStringLiteral("body %1").arg(i + 1));
        TrackerBody body;
        QList<QByteArray> first;
        // The order matters: the blocks are taken one by one, and pose() needs the quality read
        // just before. The limit of 2^31 lets through ids up to the largest int.
        if (!reader.take(2, "[id quality]", &first, reason) ||
            !reader.idAndQuality(first, quint64(std::numeric_limits<int>::max()) + 1, &body.id,
                                 &body.quality, reason) ||
            !reader.pose(&body.pose, body.quality, "[x y z eta theta phi]", 6, reason))
            return false;
        for (const TrackerBody& other : qAsConst(*bodies))
            if (other.id == body.id) {
                *reason = QStringLiteral("body %1: id %2 is there twice").arg(i + 1).arg(body.id);
                return false;
            }
        *bodies << body;
    }
    return true;
}

// The first count is of the flysticks calibrated, the second of those that follow, with five
// blocks each: id and quality, position, rotation, buttons, controllers. "6df2 2 1" is followed by
// 5 blocks, and the id in them can be 0 or 1.
bool readFlysticks(const SplitLine& line, QVector<TrackerFlystick>* flysticks, QString* reason) {
    quint64 numbers[2] = {0, 0};
    if (!counts(line, 2, numbers, reason) ||
        !blockCount(line, numbers[1], 5, "flystick", "flysticks", reason))
        return false;
    const quint64 calibrated = numbers[0];
    if (numbers[1] > calibrated) {
        *reason = QStringLiteral("%1 flysticks follow, but only %2 calibrated")
                      .arg(numbers[1])
                      .arg(calibrated == 1 ? QStringLiteral("1 is")
                                           : QStringLiteral("%1 are").arg(calibrated));
        return false;
    }
    for (quint64 i = 0; i < numbers[1]; ++i) {
        const QString what = QStringLiteral("flystick %1").arg(i + 1);
        BlockReader reader(line.blocks, int(5 * i), what);
        TrackerFlystick stick;
        QList<QByteArray> first;
        quint64 buttons = 0, controllers = 0;
        if (!reader.take(4, "[id quality buttons controllers]", &first, reason) ||
            !reader.idAndQuality(first, calibrated, &stick.id, &stick.quality, reason) ||
            !wholeNumber(first[2], maxCount, &buttons, reason) ||
            !wholeNumber(first[3], maxCount, &controllers, reason)) {
            // take() and idAndQuality() put the flystick's name before their reasons,
            // wholeNumber() does not; this adds it just where it is lacking.
            if (!reason->startsWith(what))
                *reason = QStringLiteral("%1: %2").arg(what, *reason);
            return false;
        }
        if (!reader.pose(&stick.pose, stick.quality, "[x y z]", 3, reason))
            return false;
        stick.buttonCount = int(buttons);
        // Rounded up to whole words of 32 bits: 8 and 32 buttons take one word, 33 take two, and 0
        // take none, so that the block must be empty.
        const int words = int((buttons + 31) / 32);
        QList<QByteArray> values;
        if (!reader.take(words, "[button bits ...]", &values, reason))
            return false;
        for (int w = 0; w < words; ++w) {
            quint64 word = 0;
            if (!wholeNumber(values[w], 0xffffffffULL, &word, reason)) {
                *reason = QStringLiteral("%1: %2").arg(what, *reason);
                return false;
            }
            // The last word may be partly used: with 40 buttons the first word has 32 bits and the
            // second 8. A bit beyond them is refused: for 8 buttons 255 passes, but 256 shifted
            // right by 8 leaves 1.
            const int bitsInWord = qMin(32, stick.buttonCount - 32 * w);
            if (bitsInWord < 32 && (word >> bitsInWord) != 0) {
                *reason = QStringLiteral("%1: button bits %2 go beyond its %3 buttons")
                              .arg(what, escapedBytes(values[w]))
                              .arg(stick.buttonCount);
                return false;
            }
            stick.buttonWords << quint32(word);
        }
        // Sized first, because numbers() writes straight into the vector's memory.
        stick.controllers.resize(int(controllers));
        if (!reader.numbers(int(controllers), "[controller values ...]", stick.controllers.data(),
                            reason))
            return false;
        for (double value : qAsConst(stick.controllers))
            if (value < -1 || value > 1) {
                *reason = QStringLiteral("%1: controller value %2 is not from -1 to 1")
                              .arg(what)
                              .arg(value);
                return false;
            }
        for (const TrackerFlystick& other : qAsConst(*flysticks))
            if (other.id == stick.id) {
                *reason = QStringLiteral("%1: id %2 is there twice").arg(what).arg(stick.id);
                return false;
            }
        *flysticks << stick;
    }
    return true;
}

// Splits the line, then chooses by its first word. Ignored kinds return before the check for
// repeats, so they may come more than once, but their brackets must still be well formed.
bool readLine(const QByteArray& text, TrackerDatagram* out, QByteArrayList* seen, QString* reason) {
    SplitLine line;
    if (!splitLine(text, &line, reason))
        return false;
    const QByteArray kind = line.words[0];
    if (isIgnored(kind))
        return true;
    if (kind != "fr" && kind != "ts" && kind != "6d" && kind != "6df2") {
        *reason = QStringLiteral("unknown line kind \"%1\"").arg(escapedBytes(kind));
        return false;
    }
    // One line of each kind at most, so the checks for ids given twice, which look only at the
    // list so far, cover the whole datagram.
    if (seen->contains(kind)) {
        *reason = QStringLiteral("a second \"%1\" line").arg(escapedBytes(kind));
        return false;
    }
    *seen << kind;
    if (kind == "6d")
        return readBodies(line, &out->bodies, reason);
    if (kind == "6df2")
        return readFlysticks(line, &out->flysticks, reason);
    // Only "fr" and "ts" get this far: the kind, one value and no blocks.
    if (line.words.size() != 2 || !line.blocks.isEmpty()) {
        *reason = QStringLiteral("\"%1\" needs one value").arg(escapedBytes(kind));
        return false;
    }
    if (kind == "fr") {
        quint64 frame = 0;
        // The whole 32-bit range is allowed, as TrackerFeed reckons with a counter that wraps.
        if (!wholeNumber(line.words[1], 0xffffffffULL, &frame, reason))
            return false;
        out->hasFrame = true;
        out->frame = quint32(frame);
        return true;
    }
    if (!finiteNumber(line.words[1], &out->time, reason))
        return false;
    if (out->time < 0) {
        *reason = QStringLiteral("the time %1 is before 0").arg(out->time);
        return false;
    }
    out->hasTime = true;
    return true;
}

} // namespace

// All or nothing: *out is emptied at the start and again when a line is refused, so lines read
// before the bad one do not reach the caller. *problem is set only on failure.
bool parseTrackerDatagram(const QByteArray& datagram, TrackerDatagram* out,
                          TrackerProblem* problem) {
    *out = TrackerDatagram();
    QByteArrayList seen;
    int number = 0;
    bool anyLine = false;
    int start = 0;
    while (start < datagram.size()) {
        // The last line does not need a line end.
        int end = datagram.indexOf('\n', start);
        if (end < 0)
            end = datagram.size();
        QByteArray text = datagram.mid(start, end - start);
        start = end + 1;
        // Blank lines are counted too, so the number in a problem matches the line's place in the
        // datagram.
        ++number;
        // Lines may end in CR LF; the CR would otherwise count as text after the last block.
        if (text.endsWith('\r'))
            text.chop(1);
        if (text.trimmed().isEmpty())
            continue;
        anyLine = true;
        QString reason;
        if (!readLine(text, out, &seen, &reason)) {
            *problem = {number, text, reason};
            *out = TrackerDatagram();
            return false;
        }
    }
    if (!anyLine) {
        *problem = {1, QByteArray(), QStringLiteral("the datagram has no lines")};
        return false;
    }
    return true;
}
