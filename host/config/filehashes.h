// FileHashes: what every cluster node must hold alike, as digests, and where nodes differ.
#ifndef FILEHASHES_H
#define FILEHASHES_H

#include <QByteArray>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

struct FileHash {
    QString role;         // what the file is to the host, e.g. "scene definition"; an option's name
    QString path;         // as this node found it; empty for an option
    QByteArray digest;    // SHA-256, empty when the file could not be read
    QString problem;      // why it could not be read
    bool missing = false; // no file of that name exists (problem then says so too)
    bool option = false;  // an option: digest is that of its value
};

// Hashes each (role, path) in turn.
QVector<FileHash> hashFiles(const QVector<QPair<QString, QString>>& files);
// Hashes each (option name, value as text) in turn.
QVector<FileHash> hashOptions(const QVector<QPair<QString, QString>>& options);

QByteArray encodeHashes(const QVector<FileHash>& hashes);
// False when the bytes are not a list of hashes.
bool decodeHashes(const QByteArray& bytes, QVector<FileHash>* hashes);

// Where the nodes' lists first differ: the text names the ranks and what differs, empty when
// they agree. Paths may differ between nodes; contents and option values may not. A file
// that every node lacks, or cannot read alike, is no difference: each runs as one would.
struct ClusterDifference {
    QString text;
    bool option = false; // an option differs, not a file
};
// lists and hosts by rank, rank 0 first.
ClusterDifference clusterDifference(const QVector<QVector<FileHash>>& lists,
                                    const QStringList& hosts);

#endif
