// A program run under mpirun by the cluster tests: broadcasts and gathers between its ranks,
// and a rank that stops or dies on request.
//   clusterprobe roundtrip
//   clusterprobe stop|kill <rank> <timeout seconds>
//   clusterprobe payload <megabytes>: the time rank 0's broadcast of that many bytes takes
#include <QByteArray>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <csignal>
#include <cstdio>

#include "cluster/clusterlink.h"

namespace {
// The flush comes before the abort because a process that ends abruptly loses what stdio still
// buffers.
void fail(ClusterLink& link, const QString& error) {
    std::printf("stagehost: %s\n", qPrintable(error));
    std::fflush(stdout);
    link.abortJob(3);
}
} // namespace

int main(int argc, char** argv) {
    QString error;
    // Runs before QCoreApplication and takes argc and argv by address, so args below holds what
    // this call leaves in them. On failure there is no link yet to abort through, hence the plain
    // return.
    if (!ClusterLink::start(&argc, &argv, &error)) {
        std::printf("%s\n", qPrintable(error));
        return 2;
    }
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString mode = args.value(1);
    // A missing or non-numeric argument gives rank 0. The payload mode ignores this value and
    // reads the same argument again as megabytes.
    const int victim = args.value(2).toInt();
    ClusterLink link(args.value(3, "10").toDouble());
    if (!link.connect(&error))
        fail(link, error);

    if (mode == "roundtrip") {
        for (int size : {0, 1, 3 << 20}) {
            QByteArray bytes;
            // Only rank 0 fills the buffer; the other ranks start empty and print what the
            // broadcast gave them. The pattern depends on the size: the single byte is 1, while
            // the 3145728-byte run starts 0, 7, 14.
            if (link.rank() == 0)
                for (int i = 0; i < size; ++i)
                    bytes.append(char(i * 7 + size));
            if (!link.broadcast(&bytes, QStringLiteral("a test payload"), &error))
                fail(link, error);
            std::printf("rank %d got %d bytes %s\n", link.rank(), int(bytes.size()),
                        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256)
                            .toHex()
                            .left(16)
                            .constData());
        }
        QVector<QByteArray> all;
        if (!link.gather(QByteArray("from ") + QByteArray::number(link.rank()), &all,
                         QStringLiteral("test names"), &error))
            fail(link, error);
        if (link.rank() == 0) {
            QByteArrayList names(all.begin(), all.end());
            std::printf("gathered: %s on %s\n", names.join(", ").constData(),
                        qPrintable(link.hostName(link.size() - 1)));
        }
        std::fflush(stdout);
        return 0;
    }

    if (mode == "payload") {
        QByteArray bytes;
        // Megabytes are decimal and may be fractional: 0.5 gives 500000 bytes.
        if (link.rank() == 0)
            bytes = QByteArray(int(args.value(2).toDouble() * 1e6), 'x');
        QElapsedTimer timer;
        timer.start();
        if (!link.broadcast(&bytes, QStringLiteral("the payload"), &error))
            fail(link, error);
        QVector<QByteArray> done;
        // The receipts are gathered before the timer is read, so the printed time covers the
        // broadcast and this gather.
        if (!link.gather(QByteArray::number(bytes.size()), &done, QStringLiteral("receipts"),
                         &error))
            fail(link, error);
        if (link.rank() == 0)
            std::printf("broadcast of %d bytes to %d processes: %.1f ms\n", int(bytes.size()),
                        link.size() - 1, timer.nsecsElapsed() / 1e6);
        return 0;
    }

    // Frames: input from rank 0, a digest back; the victim stops or dies in frame 3.
    for (int frame = 0; frame < 20; ++frame) {
        // Neither signal can be caught: SIGSTOP leaves the process present but silent, SIGKILL
        // ends it. Any mode other than "stop" that gets this far kills. Frames 0 to 2 complete
        // first.
        if (frame == 3 && link.rank() == victim)
            std::raise(mode == "stop" ? SIGSTOP : SIGKILL);
        QByteArray input = QByteArray::number(frame);
        if (!link.broadcast(&input, QStringLiteral("frame %1's input").arg(frame), &error))
            fail(link, error);
        QVector<QByteArray> digests;
        if (!link.gather(input, &digests, QStringLiteral("frame %1's digest").arg(frame), &error))
            fail(link, error);
    }
    // The victim gets here only if it is resumed after a stop. With a victim number that no rank
    // has, every rank can run all 20 frames.
    std::printf("rank %d: all frames done\n", link.rank());
    return 0;
}
