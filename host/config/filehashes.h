// FileHashes: a digest of each file that every node must hold alike, and where two nodes differ.
#ifndef FILEHASHES_H
#define FILEHASHES_H

#include <QByteArray>
#include <QString>
#include <QVector>

struct FileHash {
    QString role;      // what the file is to the host, e.g. "scene definition"
    QString path;      // as this node found it
    QByteArray digest; // SHA-256, empty when the file could not be read
    QString problem;   // why it could not be read
};

// Hashes each (role, path) in turn.
QVector<FileHash> hashFiles(const QVector<QPair<QString, QString>>& files);

QByteArray encodeHashes(const QVector<FileHash>& hashes);
// False when the bytes are not a list of hashes.
bool decodeHashes(const QByteArray& bytes, QVector<FileHash>* hashes);

// The line that names the first file in which a node's list differs from the head node's,
// or an empty text when they agree. Paths may differ between nodes; contents may not.
QString firstDifference(const QVector<FileHash>& head, const QVector<FileHash>& node, int rank,
                        const QString& host);

#endif
