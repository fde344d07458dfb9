// ClusterLink: MPI's non-blocking collectives and messages, polled against a deadline.
#include "cluster/clusterlink.h"

#include <QElapsedTimer>
#include <QThread>
#include <cstdlib>
#include <mpi.h>
#include <vector>

namespace {
// Messages of gather(): the size first, then the bytes.
constexpr int sizeTag = 1;
constexpr int bytesTag = 2;
// MPI counts are ints: larger payloads go in pieces of this size.
constexpr qint64 pieceBytes = 1 << 30;

QString describe(int code) {
    char text[MPI_MAX_ERROR_STRING];
    int length = 0;
    MPI_Error_string(code, text, &length);
    return QString::fromLatin1(text, length);
}
} // namespace

bool ClusterLink::available() {
    return true;
}

bool ClusterLink::start(int* argc, char*** argv, QString* error) {
    int started = 0;
    MPI_Initialized(&started);
    // MPI may be initialised only once in a process, so a repeated call leaves the error handler
    // and the exit handler as they are.
    if (started)
        return true;
    // Only the thread that runs the frame loop talks to the other processes.
    int provided = 0;
    const int code = MPI_Init_thread(argc, argv, MPI_THREAD_FUNNELED, &provided);
    if (code != MPI_SUCCESS) {
        *error = QStringLiteral("MPI did not start: %1").arg(describe(code));
        return false;
    }
    // Errors come back as codes, so that they are reported with what was being done.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    // Finalizing at exit covers every normal way out of the program; the test is needed because
    // MPI_Finalize() must not run twice.
    std::atexit([] {
        int finalized = 0;
        MPI_Finalized(&finalized);
        if (!finalized)
            MPI_Finalize();
    });
    return true;
}

// Needs a successful start(), since rank and size are asked of MPI here. Only this process's own
// host name is known until connect() has run.
ClusterLink::ClusterLink(double timeoutSeconds) : timeout(timeoutSeconds) {
    MPI_Comm_rank(MPI_COMM_WORLD, &myRank);
    MPI_Comm_size(MPI_COMM_WORLD, &mySize);
    hosts.resize(mySize);
    char name[MPI_MAX_PROCESSOR_NAME];
    int length = 0;
    MPI_Get_processor_name(name, &length);
    hosts[myRank] = QString::fromLocal8Bit(name, length);
}

ClusterLink::~ClusterLink() = default;

// A rank out of range and a host not learnt yet both give "?", so error lines can name any rank at
// any time.
QString ClusterLink::hostName(int rank) const {
    const QString host = hosts.value(rank);
    return host.isEmpty() ? QStringLiteral("?") : host;
}

bool ClusterLink::waitAll(void* requestArray, const QVector<int>& peers, const QString& what,
                          QString* error) {
    auto* requests = static_cast<MPI_Request*>(requestArray);
    const int count = peers.size();
    QElapsedTimer waited;
    waited.start();
    std::vector<int> done(count, 0);
    int left = count;
    while (left > 0) {
        for (int i = 0; i < count; ++i) {
            if (done[i])
                continue;
            const int code = MPI_Test(&requests[i], &done[i], MPI_STATUS_IGNORE);
            if (code != MPI_SUCCESS) {
                *error = QStringLiteral("rank %1 failed waiting for %2: %3")
                             .arg(myRank)
                             .arg(what, describe(code));
                return false;
            }
            if (done[i])
                --left;
        }
        if (left == 0)
            break;
        // The other processes allow rank 0 half as long again: rank 0 waits for each of them
        // directly, so it is the one that names a silent process, not a process that only
        // waits for rank 0 while rank 0 waits for the silent one.
        const double allowed = myRank == 0 ? timeout : timeout * 1.5;
        if (waited.elapsed() > allowed * 1000) {
            QStringList late;
            for (int i = 0; i < count; ++i)
                if (!done[i])
                    late << QStringLiteral("rank %1 (host %2)")
                                .arg(peers[i])
                                .arg(hostName(peers[i]));
            *error = QStringLiteral("rank %1 (host %2) had no answer from %3 within %4 s: "
                                    "it waited for %5")
                         .arg(myRank)
                         .arg(hostName(myRank))
                         .arg(late.join(QStringLiteral(", ")))
                         .arg(allowed)
                         .arg(what);
            return false;
        }
        // Frames wait here for each other: short sleeps keep the latency low without
        // spinning a core that a rendering thread may need.
        QThread::usleep(50);
    }
    return true;
}

// Two steps that every rank must take together: the names are gathered on rank 0, then sent out as
// one list joined by newlines. A name's position in the list is its rank, so "a\nb" makes "a" the
// host of rank 0 and "b" that of rank 1.
bool ClusterLink::connect(QString* error) {
    QVector<QByteArray> names;
    if (!gather(hosts[myRank].toLocal8Bit(), &names, QStringLiteral("the host names at start"),
                error))
        return false;
    // Every rank learns every host, to name them in its own lines.
    QByteArray list;
    if (myRank == 0)
        list = QByteArrayList(names.begin(), names.end()).join('\n');
    if (!broadcast(&list, QStringLiteral("the host names at start"), error))
        return false;
    const QByteArrayList received = list.split('\n');
    for (int rank = 0; rank < mySize && rank < received.size(); ++rank)
        hosts[rank] = QString::fromLocal8Bit(received[rank]);
    return true;
}

// Sends the size first so that the other ranks can make room, then the bytes. Every rank must call
// it at the same point, because MPI matches collectives by their order alone. An empty payload
// ends after the size.
bool ClusterLink::broadcast(QByteArray* bytes, const QString& what, QString* error) {
    // On every rank but 0 the one peer awaited is rank 0; rank 0 waits for its sends to
    // leave, which the collective lets it do without the others.
    const QVector<int> from{0};
    qint64 size = bytes->size();
    MPI_Request request;
    MPI_Ibcast(&size, 1, MPI_INT64_T, 0, MPI_COMM_WORLD, &request);
    if (!waitAll(&request, from, what, error))
        return false;
    if (size < 0 || size > (qint64(1) << 40)) {
        *error = QStringLiteral("rank %1: rank 0 announced %2 bytes for %3")
                     .arg(myRank)
                     .arg(size)
                     .arg(what);
        return false;
    }
    if (myRank != 0)
        bytes->resize(int(size));
    // All ranks cut the payload by the same size and so post the same series of broadcasts. 1.5
    // GiB, for example, goes as one piece of 1073741824 bytes and one of 536870912.
    for (qint64 offset = 0; offset < size; offset += pieceBytes) {
        const int piece = int(qMin(pieceBytes, size - offset));
        MPI_Ibcast(bytes->data() + offset, piece, MPI_BYTE, 0, MPI_COMM_WORLD, &request);
        if (!waitAll(&request, from, what, error))
            return false;
    }
    return true;
}

// Every rank must call this in the same order. Ranks other than 0 post a size and the bytes; rank
// 0 takes all the sizes, makes room, then takes the bytes.
bool ClusterLink::gather(const QByteArray& mine, QVector<QByteArray>* all, const QString& what,
                         QString* error) {
    if (myRank != 0) {
        qint64 size = mine.size();
        MPI_Request requests[2];
        MPI_Isend(&size, 1, MPI_INT64_T, 0, sizeTag, MPI_COMM_WORLD, &requests[0]);
        MPI_Isend(mine.constData(), int(mine.size()), MPI_BYTE, 0, bytesTag, MPI_COMM_WORLD,
                  &requests[1]);
        // Both requests go to rank 0, hence the two equal peers. The wait also keeps size and mine
        // alive until MPI has finished reading them.
        return waitAll(requests, {0, 0}, what, error);
    }
    QVector<int> peers;
    // In a job of one process this stays empty, both waits return at once and the result is rank
    // 0's own bytes.
    for (int rank = 1; rank < mySize; ++rank)
        peers << rank;
    std::vector<qint64> sizes(mySize, 0);
    std::vector<MPI_Request> requests(peers.size());
    for (int i = 0; i < peers.size(); ++i)
        MPI_Irecv(&sizes[peers[i]], 1, MPI_INT64_T, peers[i], sizeTag, MPI_COMM_WORLD,
                  &requests[i]);
    if (!waitAll(requests.data(), peers, what, error))
        return false;
    // The outer vector gets its full length before any receive is posted; growing it later could
    // move the arrays that MPI is writing into.
    all->resize(mySize);
    (*all)[0] = mine;
    for (int i = 0; i < peers.size(); ++i) {
        const qint64 size = sizes[peers[i]];
        // The announced size is checked before memory is taken for it, and the bound keeps the int
        // count of the receive from overflowing. Zero bytes are a valid answer.
        if (size < 0 || size > (qint64(1) << 30)) {
            *error = QStringLiteral("rank %1 (host %2) announced %3 bytes for %4")
                         .arg(peers[i])
                         .arg(hostName(peers[i]))
                         .arg(size)
                         .arg(what);
            return false;
        }
        (*all)[peers[i]].resize(int(size));
        MPI_Irecv((*all)[peers[i]].data(), int(size), MPI_BYTE, peers[i], bytesTag, MPI_COMM_WORLD,
                  &requests[i]);
    }
    return waitAll(requests.data(), peers, what, error);
}

// MPI_Abort() is not declared as never returning, so the exit after it keeps the promise of
// [[noreturn]].
void ClusterLink::abortJob(int status) {
    MPI_Abort(MPI_COMM_WORLD, status);
    std::exit(status);
}
