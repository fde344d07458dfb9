// The options that every process of a cluster run must be started with alike, as texts.
#ifndef CLUSTEROPTIONS_H
#define CLUSTEROPTIONS_H

#include <QPair>
#include <QString>
#include <QVector>

struct HostOptions;

// The options that shape the picture or the run, each by its name on the command line with
// its value as a text. Options that name files by whether they are given: every process
// reads the screen layout, whose contents are compared with the files; only rank 0 plays the
// script, so other processes need not hold it. Paths and where pictures go may differ.
QVector<QPair<QString, QString>> clusterOptions(const HostOptions& options);

#endif
