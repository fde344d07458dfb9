// ClusterSync: rank 0's frames sent, replayed on the other ranks, compared and swapped together.
#include "cluster/clustersync.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QIODevice>
#include <memory>

#include "base/report.h"
#include "calls/recordingscene.h"
#include "cluster/clusterlink.h"
#include "input/menucatalog.h"
#include "input/selectedobject.h"
#include "rendering/frameloop.h"
#include "sceneinterface.h"

namespace {
// The kinds of rank 0's messages.
constexpr quint8 frameMessage = 'F';
// An end message has the same fields in the same order as a frame message, so follow() reads both
// with one piece of code and looks at the kind afterwards.
constexpr quint8 endMessage = 'E';
// The host value that names a picture written from the last kept frame.
const QString pictureCall = QStringLiteral("picture");

// The values go axis by axis, centre, left and right for each; readEyes() has to take them in this
// same order.
void writeEyes(QDataStream& out, const Eyes& eyes) {
    for (int i = 0; i < 3; ++i)
        out << eyes.centre[i] << eyes.left[i] << eyes.right[i];
}

void readEyes(QDataStream& in, Eyes* eyes) {
    for (int i = 0; i < 3; ++i)
        in >> eyes->centre[i] >> eyes->left[i] >> eyes->right[i];
}

// What a digest says, for the line that reports a divergence.
QString describeDigest(const QByteArray& bytes) {
    // The fields are read in the order in which digest() writes them; a change to one needs the
    // same change in the other.
    QDataStream in(bytes);
    bool selected = false, diverged = false;
    QString id;
    float at[3] = {0, 0, 0};
    in >> selected >> id >> at[0] >> at[1] >> at[2] >> diverged;
    QString text = selected ? QStringLiteral("\"%1\" selected at %2,%3,%4")
                                  .arg(id)
                                  .arg(double(at[0]))
                                  .arg(double(at[1]))
                                  .arg(double(at[2]))
                            : QStringLiteral("nothing selected");
    if (diverged)
        text += QStringLiteral(", and a scenario document read differently than on rank 0");
    return text;
}
} // namespace

ClusterSync::ClusterSync(ClusterLink* link, FrameLoop* loop, SceneInterface* scene,
                         RecordingScene* recording, double timeout)
    : link(link), loop(loop), scene(scene), recording(recording), timeout(timeout) {
    // The longer bound wins until beforeSwap() sets the job's own: a timeout of 30 s allows 600 s
    // at first, one of 900 s allows 900 s.
    link->setTimeout(qMax(timeout, firstFrameTimeout));
}

// Never returns, so the callers carry on after a failed check without a return of their own.
void ClusterSync::fail(const QString& error) {
    reportProblem(error);
    link->abortJob(1);
}

// Rank 0 compares these bytes exactly, without a tolerance for positions. The diverged flag is set
// only by replays, which rank 0 does not run, so a rank that raised it differs from rank 0 even
// when both have the same selection.
QByteArray ClusterSync::digest() const {
    const SelectedObject selected = SelectedObject::read(scene, MenuCatalog());
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << selected.selected << selected.id << selected.position[0] << selected.position[1]
        << selected.position[2] << diverged;
    return bytes;
}

// The time covers the broadcast, including its wait, but not the encoding of the message. The size
// counts once, however many ranks receive it.
void ClusterSync::send(QByteArray* message, const QString& what) {
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!link->broadcast(message, what, &error))
        fail(error);
    sentNanoseconds += timer.nsecsElapsed();
    sentBytes += message->size();
}

void ClusterSync::beforePick() {
    if (!recording)
        return;
    // follow() reads these fields in this order. The frame counter rises only in beforeSwap(), so
    // the first frame is sent as 0 and named as frame 1 in texts.
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    out << frameMessage << quint32(frame) << loop->keepingImages() << qint32(loop->stepWand())
        << loop->stepDeltaTime();
    writeEyes(out, loop->stepEyes());
    out << recording->take().encode();
    send(&message, QStringLiteral("frame %1's input").arg(frame + 1));
}

// On the other ranks this continues the replay that beforeUpdate() left at the update, so that
// hook must have run earlier in the same frame.
void ClusterSync::afterUpdate() {
    if (!recording) {
        replayRest->applyUntil(SceneCall::KindCount, &diverged);
        return;
    }
    QByteArray message = recording->take().encode();
    send(&message, QStringLiteral("frame %1's update").arg(frame + 1));
    // Counted once a frame, after its second message, so that summary() averages input and update
    // together.
    ++sentFrames;
}

// On rank 0 *eyes stays untouched and false is returned; elsewhere follow() has stored the eyes
// before it starts the step.
bool ClusterSync::frameEyes(Eyes* eyes) {
    if (recording)
        return false;
    *eyes = followedEyes;
    return true;
}

void ClusterSync::beforeUpdate() {
    if (recording)
        return;
    // The rest of the frame, from the pick pass to the update's end, comes once rank 0 has
    // updated; the pick pass here ran meanwhile.
    rest = decodeCalls(receive(QStringLiteral("frame %1's update").arg(frame + 1)));
    // The log and its replay are members because afterUpdate() goes on with them after this call
    // has returned.
    replayRest = std::make_unique<SceneCallReplay>(scene, rest);
    if (!replayRest->applyUntil(SceneCall::Pick, &diverged))
        fail(QStringLiteral("rank %1: rank 0's frame %2 has no pick pass")
                 .arg(link->rank())
                 .arg(frame + 1));
    replayRest->applyUntil(SceneCall::Update, &diverged);
}

QString ClusterSync::summary() const {
    // Avoids dividing by zero when the run ends before a frame was sent. Otherwise 2 frames with
    // 3000 bytes and 5,000,000 ns in all give 1500 bytes and 2.500 ms a frame.
    if (sentFrames == 0)
        return QString();
    return QStringLiteral("cluster of %1 processes: %2 frames sent, %3 bytes and %4 ms a frame "
                          "on average")
        .arg(link->size())
        .arg(sentFrames)
        .arg(double(sentBytes) / sentFrames, 0, 'f', 0)
        .arg(sentNanoseconds / 1e6 / sentFrames, 0, 'f', 3);
}

void ClusterSync::sessionEnds() {
    if (!recording)
        return;
    QByteArray message;
    QDataStream out(&message, QIODevice::WriteOnly);
    // The false and the zeros fill the places of the image flag, wand screen and time step, which
    // follow() reads before it acts on the kind. This message bypasses send(), so it does not
    // count in the averages.
    out << endMessage << quint32(frame) << false << qint32(0) << 0.0;
    writeEyes(out, loop->stepEyes());
    out << recording->take().encode();
    QString error;
    if (!link->broadcast(&message, QStringLiteral("the end of the run"), &error))
        fail(error);
    reportLines({summary()});
}

// The path is only recorded here. It travels with the calls of the next beforePick(), or with
// sessionEnds() for a picture written after the last frame.
void ClusterSync::pictureWritten(const QString& path) {
    if (recording)
        recording->recordHost(pictureCall, path.toUtf8());
}

void ClusterSync::beforeSwap() {
    // From here on the counter includes the frame just drawn, so the texts below use it without
    // adding 1.
    ++frame;
    QVector<QByteArray> digests;
    QString error;
    if (!link->gather(digest(), &digests, QStringLiteral("frame %1's digest").arg(frame), &error))
        fail(error);
    // Only rank 0 holds the digests, with its own at index 0 as the reference. The first rank that
    // differs ends the job, before any rank is let through to swap.
    if (link->rank() == 0)
        for (int rank = 1; rank < digests.size(); ++rank)
            if (digests[rank] != digests[0])
                fail(QStringLiteral("rank %1 (host %2) is no longer in step with rank 0 after "
                                    "frame %3: it has %4, rank 0 %5")
                         .arg(rank)
                         .arg(link->hostName(rank))
                         .arg(frame)
                         .arg(describeDigest(digests[rank]), describeDigest(digests[0])));
    // The arrival of this message is the permission to swap; its content is not looked at. The
    // other ranks wait in this broadcast while rank 0 compares.
    QByteArray go("swap");
    if (!link->broadcast(&go, QStringLiteral("frame %1's swap").arg(frame), &error))
        fail(error);
    // Takes effect with the first frame's swap; later frames set the same value again.
    link->setTimeout(timeout);
}

QByteArray ClusterSync::receive(const QString& what) {
    QByteArray message;
    QString error;
    if (!link->broadcast(&message, what, &error))
        fail(error);
    return message;
}

SceneCallLog ClusterSync::decodeCalls(const QByteArray& calls) {
    SceneCallLog log;
    QString error;
    if (!SceneCallLog::decode(calls, &log, &error))
        fail(QStringLiteral("rank %1 cannot read rank 0's calls for frame %2: %3")
                 .arg(link->rank())
                 .arg(frame + 1)
                 .arg(error));
    return log;
}

// Returns only on an end message, with 0; a failure leaves through fail(), which ends the whole
// job.
int ClusterSync::follow(std::function<bool(const QString& path)> writePicture) {
    for (;;) {
        QDataStream in(receive(QStringLiteral("frame %1's input").arg(frame + 1)));
        quint8 kind = 0;
        quint32 number = 0;
        bool keep = false;
        qint32 wandScreen = 0;
        double deltaTime = 0;
        QByteArray calls;
        in >> kind >> number >> keep >> wandScreen >> deltaTime;
        readEyes(in, &followedEyes);
        in >> calls;
        // A stream that ran short keeps its error status, so one check after the last field covers
        // all the reads above.
        if (in.status() != QDataStream::Ok || (kind != frameMessage && kind != endMessage))
            fail(QStringLiteral("rank %1 cannot read rank 0's message for frame %2")
                     .arg(link->rank())
                     .arg(frame + 1));
        const SceneCallLog input = decodeCalls(calls);
        SceneCallReplay replayInput(scene, input);
        // The input has to be replayed to its end without meeting a pick pass, because the calls
        // from the pick pass on belong to the second message, which beforeUpdate() fetches.
        if (replayInput.applyUntil(SceneCall::Pick, &diverged))
            fail(QStringLiteral("rank %1: rank 0's input for frame %2 holds a pick pass")
                     .arg(link->rank())
                     .arg(frame + 1));
        // Pictures rank 0 wrote from its last kept frame come before this frame's input.
        for (const SceneCall& call : replayInput.hostCalls())
            if (call.text == pictureCall && !writePicture(QString::fromUtf8(call.data)))
                fail(QStringLiteral("rank %1 (host %2) cannot write its pictures as %3")
                         .arg(link->rank())
                         .arg(link->hostName(link->rank()))
                         .arg(QString::fromUtf8(call.data)));
        // Tested only after the replay and the pictures, so that the calls and picture names sent
        // with the end message still take effect.
        if (kind == endMessage)
            return 0;

        // The frame's own listener hooks (this one's among them) make the rest of its calls.
        QString error;
        // During the step beforeSwap() raises the frame counter, so the next turn of this loop
        // waits for the following frame.
        if (!loop->step(deltaTime, keep, wandScreen, &error))
            fail(QStringLiteral("rank %1: %2").arg(link->rank()).arg(error));
        // Drops the finished replay before the next beforeUpdate() overwrites the log it was made
        // from.
        replayRest.reset();
        // Shown windows need their events (exposure, resizing) served between frames.
        QCoreApplication::processEvents();
    }
}
