// FileHashes: hashing the files a cluster run uses, and comparing two nodes' lists.
#include "config/filehashes.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

QVector<FileHash> hashFiles(const QVector<QPair<QString, QString>>& files) {
    QVector<FileHash> hashes;
    for (const auto& file : files) {
        FileHash hash;
        hash.role = file.first;
        hash.path = QFileInfo(file.second).absoluteFilePath();
        QFile in(file.second);
        QCryptographicHash sha(QCryptographicHash::Sha256);
        if (!QFileInfo(file.second).isFile())
            hash.problem = QStringLiteral("not a regular file");
        else if (!in.open(QIODevice::ReadOnly))
            hash.problem = in.errorString();
        else if (!sha.addData(&in))
            hash.problem = QStringLiteral("cannot be read");
        else
            hash.digest = sha.result();
        hashes << hash;
    }
    return hashes;
}

QByteArray encodeHashes(const QVector<FileHash>& hashes) {
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_15);
    out << quint32(hashes.size());
    for (const FileHash& hash : hashes)
        out << hash.role << hash.path << hash.digest << hash.problem;
    return bytes;
}

bool decodeHashes(const QByteArray& bytes, QVector<FileHash>* hashes) {
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_15);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || count > 1000)
        return false;
    QVector<FileHash> read;
    read.resize(int(count));
    for (FileHash& hash : read)
        in >> hash.role >> hash.path >> hash.digest >> hash.problem;
    if (in.status() != QDataStream::Ok || !in.atEnd())
        return false;
    *hashes = read;
    return true;
}

QString firstDifference(const QVector<FileHash>& head, const QVector<FileHash>& node, int rank,
                        const QString& host) {
    const QString where = QStringLiteral("rank %1 on host %2").arg(rank).arg(host);
    for (int i = 0; i < head.size(); ++i) {
        const FileHash& ours = head[i];
        if (i >= node.size() || node[i].role != ours.role)
            return QStringLiteral("%1 was not given the %2 (%3)").arg(where, ours.role, ours.path);
        const FileHash& theirs = node[i];
        if (!theirs.problem.isEmpty())
            return QStringLiteral("%1 cannot read its %2 %3: %4")
                .arg(where, theirs.role, theirs.path, theirs.problem);
        if (theirs.digest != ours.digest)
            return QStringLiteral("%1 has a different %2: %3 (SHA-256 %4…) against rank 0's "
                                  "%5 (%6…)")
                .arg(where, theirs.role, theirs.path,
                     QString::fromLatin1(theirs.digest.toHex().left(12)), ours.path,
                     QString::fromLatin1(ours.digest.toHex().left(12)));
    }
    if (node.size() > head.size())
        return QStringLiteral("%1 uses a %2 that rank 0 does not")
            .arg(where, node[head.size()].role);
    return QString();
}
