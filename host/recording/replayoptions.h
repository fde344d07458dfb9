// ReplayOptions: the options of a replay, from the recording's and the replay's own.
#ifndef REPLAYOPTIONS_H
#define REPLAYOPTIONS_H

#include <QString>
#include <QVector>

#include "config/filehashes.h"
#include "config/options.h"
#include "recording/recordingfile.h"

// The arguments of the recorded run, parsed again where it started, make the pictures; its
// input (script, clients, tracker, commands, cluster) is left out, since the recording holds
// what it did. The replay's own options choose the rest: the window, the video, where the
// pictures go, and the stage directory, to which the recorded files inside the recorded one
// move along. *recordedShotsDir: where the run's script wrote relative pictures.
bool replayOptions(const HostOptions& given, const RecordingHeader& header, HostOptions* replay,
                   QString* recordedShotsDir, QString* error);

// The header of a run about to be recorded, with the files it reads.
RecordingHeader recordingHeader(const HostOptions& options, const QVector<FileHash>& files);

// The first file whose digest differs from the recording's, as a line that names it, or an
// empty text when all agree.
QString changedFile(const QVector<FileHash>& recorded, const QVector<FileHash>& now);

#endif
