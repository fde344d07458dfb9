// ClusterLink in a build without MPI: one process, and --cluster refused.
#include "cluster/clusterlink.h"

#include <cstdlib>

bool ClusterLink::available() {
    return false;
}

// Fails on each call with the reason in *error and leaves the arguments alone, so a caller that
// checks the result stops here.
bool ClusterLink::start(int*, char***, QString* error) {
    *error = QStringLiteral("this stagehost was built without MPI, so it cannot run as a "
                            "cluster: install Open MPI (libopenmpi-dev) and build again");
    return false;
}

// One entry in hosts matches the single process that the class's defaults describe, rank 0 of 1.
ClusterLink::ClusterLink(double timeoutSeconds) : timeout(timeoutSeconds), hosts(1) {}
ClusterLink::~ClusterLink() = default;
QString ClusterLink::hostName(int) const {
    return QStringLiteral("?");
}
bool ClusterLink::connect(QString*) {
    return true;
}
bool ClusterLink::broadcast(QByteArray*, const QString&, QString*) {
    return true;
}
// The caller's bytes become entry 0 of a one-entry list, replacing what *all held, just as rank 0
// finds its own bytes first in a real job.
bool ClusterLink::gather(const QByteArray& mine, QVector<QByteArray>* all, const QString&,
                         QString*) {
    *all = {mine};
    return true;
}
bool ClusterLink::waitAll(void*, const QVector<int>&, const QString&, QString*) {
    return true;
}
void ClusterLink::abortJob(int status) {
    std::exit(status);
}
