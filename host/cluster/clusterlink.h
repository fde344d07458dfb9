// ClusterLink: the processes of a cluster run, and the waits between them, each bounded in time.
#ifndef CLUSTERLINK_H
#define CLUSTERLINK_H

#include <QByteArray>
#include <QString>
#include <QVector>

// One process of an MPI job. Rank 0, the head node, sends; every wait for another process
// ends after the timeout with a line naming the process and what was awaited, so a process
// that stops answering never leaves the others hanging. Only the thread that made the link
// may use it.
class ClusterLink {
  public:
    // Starts MPI (once per process). False with *error when it cannot start.
    static bool start(int* argc, char*** argv, QString* error);
    // Whether this program was built with MPI at all.
    static bool available();

    explicit ClusterLink(double timeoutSeconds);
    ~ClusterLink();

    // The bound of every wait from now on, in seconds.
    void setTimeout(double seconds) { timeout = seconds; }
    double timeoutSeconds() const { return timeout; }

    int rank() const { return myRank; }
    int size() const { return mySize; }
    // The host each rank runs on (known on rank 0 after connect(), on others their own).
    QString hostName(int rank) const;

    // Exchanges host names; false with *error when a rank does not answer in time.
    bool connect(QString* error);
    // Rank 0's bytes reach every rank; on other ranks *bytes is replaced.
    bool broadcast(QByteArray* bytes, const QString& what, QString* error);
    // Every rank's bytes reach rank 0, in rank order (rank 0's own first); other ranks get
    // nothing back.
    bool gather(const QByteArray& mine, QVector<QByteArray>* all, const QString& what,
                QString* error);
    // Ends every process of the job with the given status.
    [[noreturn]] void abortJob(int status);

  private:
    // Waits for requests; on timeout names the first pending one's peer in *error.
    bool waitAll(void* requests, const QVector<int>& peers, const QString& what, QString* error);

    double timeout;
    int myRank = 0;
    int mySize = 1;
    QVector<QString> hosts;
};

#endif
