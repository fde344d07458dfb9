// FileHashes: hashing the files and options a cluster run uses, and comparing the nodes' lists.
#include "config/filehashes.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

// Turns files and option values into SHA-256 records, packs the records into bytes and back, and
// compares one list per rank with rank 0's. The comparison pairs entries by position, so each node
// has to build its list with the same roles in the same order. A file that cannot be hashed still
// gets a record, with an empty digest and a problem text, which keeps the positions aligned and
// lets the comparison name the rank and the cause.
QVector<FileHash> hashFiles(const QVector<QPair<QString, QString>>& files) {
    QVector<FileHash> hashes;
    for (const auto& file : files) {
        FileHash hash;
        hash.role = file.first;
        const QFileInfo info(file.second);
        hash.path = info.absoluteFilePath();
        QFile in(file.second);
        QCryptographicHash sha(QCryptographicHash::Sha256);
        // The first test that fails decides the problem text. Only a nonexistent file also sets
        // missing, which clusterDifference reports differently from a file that is there but
        // cannot be read.
        if (!info.exists()) {
            hash.missing = true;
            hash.problem = QStringLiteral("no such file");
        } else if (!info.isFile()) {
            hash.problem = QStringLiteral("not a regular file");
        } else if (!in.open(QIODevice::ReadOnly)) {
            hash.problem = in.errorString();
        } else if (!sha.addData(&in)) {
            hash.problem = QStringLiteral("cannot be read");
        } else {
            hash.digest = sha.result();
        }
        hashes << hash;
    }
    return hashes;
}

QVector<FileHash> hashOptions(const QVector<QPair<QString, QString>>& options) {
    QVector<FileHash> hashes;
    for (const auto& option : options) {
        FileHash hash;
        hash.role = option.first;
        hash.option = true;
        // Hashing the UTF-8 form gives equal text the same digest on nodes whose local encodings
        // differ.
        hash.digest = QCryptographicHash::hash(option.second.toUtf8(), QCryptographicHash::Sha256);
        hashes << hash;
    }
    return hashes;
}

QByteArray encodeHashes(const QVector<FileHash>& hashes) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Writer and reader fix the same stream version, so nodes with different Qt releases still
    // agree on the byte layout.
    out.setVersion(QDataStream::Qt_5_15);
    out << quint32(hashes.size());
    for (const FileHash& hash : hashes)
        out << hash.role << hash.path << hash.digest << hash.problem << hash.missing << hash.option;
    return bytes;
}

bool decodeHashes(const QByteArray& bytes, QVector<FileHash>* hashes) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 count = 0;
    in >> count;
    // The count is checked before the resize, so a corrupt one cannot cause a huge allocation:
    // 1000 passes, 1001 is refused.
    if (in.status() != QDataStream::Ok || count > 1000)
        return false;
    QVector<FileHash> read;
    read.resize(int(count));
    for (FileHash& hash : read)
        in >> hash.role >> hash.path >> hash.digest >> hash.problem >> hash.missing >> hash.option;
    // The status catches a list that was cut short, atEnd() one with bytes left over; *hashes
    // stays untouched unless both tests pass.
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    *hashes = read;
    return true;
}

namespace {

// Two nodes that fail with the same problem text both have empty digests and so count as alike.
bool sameState(const FileHash& a, const FileHash& b) {
    return a.missing == b.missing && a.problem == b.problem && a.digest == b.digest;
}

} // namespace

// Walks rank 0's entries in order and returns at the first difference. For an entry that differs,
// the causes are tried in turn: option value, missing file, unreadable file, content.
ClusterDifference clusterDifference(const QVector<QVector<FileHash>>& lists,
                                    const QStringList& hosts) {
    auto where = [&hosts](int rank) {
        return QStringLiteral("rank %1 on host %2").arg(rank).arg(hosts.value(rank));
    };
    if (lists.isEmpty())
        return {};
    const QVector<FileHash>& head = lists[0];
    for (int i = 0; i < head.size(); ++i) {
        const FileHash& ours = head[i];
        bool alike = true;
        for (int rank = 1; rank < lists.size(); ++rank) {
            const QVector<FileHash>& node = lists[rank];
            // Besides catching lists that do not line up, this guarantees that lists[rank][i]
            // exists for each rank in the steps below.
            if (i >= node.size() || node[i].role != ours.role || node[i].option != ours.option)
                return {QStringLiteral("%1 was not given the %2 (%3)")
                            .arg(where(rank), ours.role, ours.path),
                        ours.option};
            alike = alike && sameState(node[i], ours);
        }
        if (alike)
            continue;
        if (ours.option) {
            for (int rank = 1; rank < lists.size(); ++rank)
                if (lists[rank][i].digest != ours.digest)
                    return {QStringLiteral("%1 was started with another %2 than rank 0")
                                .arg(where(rank), ours.role),
                            true};
        }
        // A file that some nodes lack: name them all, and one node that has it.
        QStringList lacking;
        int holder = -1;
        for (int rank = 0; rank < lists.size(); ++rank) {
            if (lists[rank][i].missing)
                lacking << where(rank);
            else if (holder < 0)
                holder = rank;
        }
        if (!lacking.isEmpty()) {
            int first = 0;
            // Ends because lacking is not empty; it finds the lowest rank without the file, whose
            // own path goes into the message.
            while (!lists[first][i].missing)
                ++first;
            return {QStringLiteral("%1 %2 the %3 %4, which rank %5 has")
                        .arg(lacking.join(QStringLiteral(" and ")),
                             lacking.size() == 1 ? QStringLiteral("lacks") : QStringLiteral("lack"),
                             ours.role, lists[first][i].path)
                        .arg(holder),
                    false};
        }
        // No rank reports the file missing here, so a problem means it exists but could not be
        // read.
        for (int rank = 0; rank < lists.size(); ++rank) {
            const FileHash& theirs = lists[rank][i];
            if (!theirs.problem.isEmpty())
                return {QStringLiteral("%1 cannot read its %2 %3: %4")
                            .arg(where(rank), theirs.role, theirs.path, theirs.problem),
                        false};
        }
        // With no problem on any rank, the digests alone can differ; 12 hex digits, the first 6
        // bytes, stand for each in the message.
        for (int rank = 1; rank < lists.size(); ++rank) {
            const FileHash& theirs = lists[rank][i];
            if (theirs.digest != ours.digest)
                return {QStringLiteral("%1 has a different %2: %3 (SHA-256 %4…) against rank "
                                       "0's %5 (%6…)")
                            .arg(where(rank), theirs.role, theirs.path,
                                 QString::fromLatin1(theirs.digest.toHex().left(12)), ours.path,
                                 QString::fromLatin1(ours.digest.toHex().left(12))),
                        false};
        }
    }
    // Each list has at least head.size() entries by now, so index head.size() is the first surplus
    // one.
    for (int rank = 1; rank < lists.size(); ++rank)
        if (lists[rank].size() > head.size())
            return {QStringLiteral("%1 uses a %2 that rank 0 does not")
                        .arg(where(rank), lists[rank][head.size()].role),
                    lists[rank][head.size()].option};
    return {};
}
