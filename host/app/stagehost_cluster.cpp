// StageHost in a cluster run: the link, each process's screens, the files compared, rank > 0's run.
#include "app/stagehost.h"

#include <QFileInfo>

#include "base/report.h"
#include "calls/recordingscene.h"
#include "cluster/clusterlink.h"
#include "cluster/clusteroptions.h"
#include "cluster/clustersync.h"
#include "config/filehashes.h"
#include "input/objectlabels.h"
#include "rendering/frameloop.h"
#include "rendering/wallimages.h"
#include "sceneinterface.h"

// Splits one run over several processes: it joins them by a link, settles which screens this
// process draws, compares options and files between the ranks, and runs a rank other than 0. The
// order matters, since assignScreens() takes the rank and the number of processes from the link
// that startCluster() makes. Without a cluster run the link stays null, and assignScreens() reads
// that as one process that draws everything. checkClusterFiles() and runFollower() have no such
// case: they need the link, and the frame loop and sync, to exist already.
bool StageHost::startCluster(QString* error) {
    if (!options.cluster)
        return true;
    if (!ClusterLink::available() || !ClusterLink::start(nullptr, nullptr, error)) {
        if (!ClusterLink::available())
            ClusterLink::start(nullptr, nullptr, error);
        return false;
    }
    // Processes start, load their plug-in and compare their files at their own pace.
    link =
        std::make_unique<ClusterLink>(qMax(options.clusterTimeout, ClusterSync::firstFrameTimeout));
    if (!link->connect(error))
        link->abortJob(1);
    // Rank 0 alone reports, so the line appears once per job. With two processes on hosts a and b
    // it reads "cluster of 2 processes (rank 0 on a, rank 1 on b)".
    if (link->rank() == 0) {
        QStringList ranks;
        for (int rank = 0; rank < link->size(); ++rank)
            ranks << QStringLiteral("%1 on %2").arg(rank).arg(link->hostName(rank));
        reportLines({QStringLiteral("cluster of %1 %2 (rank %3)")
                         .arg(link->size())
                         .arg(link->size() == 1 ? "process" : "processes")
                         .arg(ranks.join(", rank "))});
    }
    return true;
}

// Fills screensHere with indices into the layout, in rising order. After a failure the list may be
// partly filled and must not be used.
bool StageHost::assignScreens(QString* error) {
    screensHere.clear();
    const int screens = layout.screens.size();
    if (!link) {
        for (int screen = 0; screen < screens; ++screen)
            screensHere << screen;
        return true;
    }
    // Walls without a layout go round the processes in turn.
    if (options.screens.isEmpty())
        for (int screen = 0; screen < screens; ++screen)
            layout.screens[screen].rank = screen % link->size();
    // Screens per rank, to find a process left without one. Five walls dealt to two processes get
    // ranks 0, 1, 0, 1, 0, so the counts are 3 and 2; two walls for three processes give 1, 1, 0,
    // and rank 2 is refused below.
    QVector<int> counts(link->size(), 0);
    for (int screen = 0; screen < screens; ++screen) {
        const LayoutScreen& given = layout.screens[screen];
        // This test has to come before the count, which would otherwise be indexed past its end.
        if (given.rank >= link->size()) {
            *error = QStringLiteral("screen %1 (\"%2\") is given to rank %3, but the job has "
                                    "%4 %5")
                         .arg(screen + 1)
                         .arg(given.name)
                         .arg(given.rank)
                         .arg(link->size())
                         .arg(link->size() == 1 ? "process" : "processes");
            return false;
        }
        ++counts[given.rank];
        if (given.rank == link->rank())
            screensHere << screen;
    }
    for (int rank = 0; rank < link->size(); ++rank)
        if (counts[rank] == 0) {
            *error = QStringLiteral("rank %1 has no screen to draw: give every process at least "
                                    "one screen (\"rank\" in the layout, or as many walls as "
                                    "processes)")
                         .arg(rank);
            return false;
        }
    return true;
}

// Every rank hands in its digests, but rank 0 alone compares them, so a difference is reported
// once.
void StageHost::checkClusterFiles() {
    // The options first: a rank started otherwise is named for its option, not its files.
    const QVector<FileHash> mine = hashOptions(clusterOptions(options)) + hashFiles(runFiles());
    QVector<QByteArray> all;
    QString error;
    if (!link->gather(encodeHashes(mine), &all, QStringLiteral("the digests of its files"),
                      &error)) {
        reportProblem(error);
        link->abortJob(1);
    }
    if (link->rank() != 0)
        return;
    // Both lists are indexed by rank, so rank 0's own entry goes in first and the loop starts at
    // 1.
    QVector<QVector<FileHash>> lists{mine};
    QStringList hosts{link->hostName(0)};
    ClusterDifference difference;
    // Stops at the first list that cannot be decoded; its text then also skips the comparison.
    for (int rank = 1; rank < all.size() && difference.text.isEmpty(); ++rank) {
        QVector<FileHash> theirs;
        if (!decodeHashes(all[rank], &theirs))
            difference.text = QStringLiteral("rank %1 sent digests that cannot be read").arg(rank);
        lists << theirs;
        hosts << link->hostName(rank);
    }
    if (difference.text.isEmpty())
        difference = clusterDifference(lists, hosts);
    if (!difference.text.isEmpty()) {
        reportProblem(difference.text +
                      (difference.option
                           ? QStringLiteral("; every process must be started with the same "
                                            "options that shape the picture or the run")
                           : QStringLiteral("; every process must use the same files")) +
                      QStringLiteral(": ending the job before the first frame"));
        link->abortJob(1);
    }
}

int StageHost::runFollower() {
    const bool wantOutput = !options.output.isEmpty();
    // Each rank labels the objects of its own screens, from the view the replayed calls make.
    std::unique_ptr<ObjectLabels> labels = makeLabels();
    if (labels)
        loop->addListener(labels.get());
    loop->addListener(sync.get());
    // An empty result from writeWallImages() counts as success, here and for the run's pictures
    // below.
    const int status = sync->follow([this](const QString& path) {
        return writeWallImages(loop->images(), path, WriteFailure::Stops, loop->screenNames())
            .isEmpty();
    });
    // The labels belong to this function, so the loop must let go of them before they are
    // destroyed on return.
    loop->removeListener(sync.get());
    if (labels)
        loop->removeListener(labels.get());
    // The last frame was kept when rank 0 writes the run's pictures.
    if (status == 0 && wantOutput && !options.window &&
        !writeWallImages(loop->images(), options.output, WriteFailure::Stops, loop->screenNames())
             .isEmpty())
        return 1;
    return status;
}
