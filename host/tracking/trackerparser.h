// TrackerDatagram: one datagram of an optical tracker's ASCII output, read and checked.
#ifndef TRACKERPARSER_H
#define TRACKERPARSER_H

#include <QByteArray>
#include <QString>
#include <QVector>

#include "tracking/trackedinput.h"

// A tracked body of a "6d" line. quality is negative when the tracker lost the body; the
// pose is then as sent and not checked as a rotation.
struct TrackerBody {
    int id = 0;
    double quality = 0;
    TrackedPose pose;
};

// A hand-held flystick of a "6df2" line: its pose, its buttons (bit n of word n / 32: button
// n held) and its controllers (each from -1 to 1).
struct TrackerFlystick {
    int id = 0;
    double quality = 0;
    TrackedPose pose;
    int buttonCount = 0;
    QVector<quint32> buttonWords;
    QVector<double> controllers;
};

// What one datagram says. hasFrame and hasTime say whether its "fr" and "ts" lines were
// there.
struct TrackerDatagram {
    bool hasFrame = false;
    quint32 frame = 0;
    bool hasTime = false;
    double time = 0;
    QVector<TrackerBody> bodies;
    QVector<TrackerFlystick> flysticks;
};

// Where and why a datagram was refused: its line (from 1), that line's text and the reason.
struct TrackerProblem {
    int line = 0;
    QByteArray text;
    QString reason;
};

// Reads a whole datagram; lines end with CR LF or LF. Positions come in millimetres and are
// given in metres. A datagram with anything wrong is refused whole: false, with *problem.
bool parseTrackerDatagram(const QByteArray& datagram, TrackerDatagram* out,
                          TrackerProblem* problem);

// How far a rotation's columns may be from unit length and from square to each other.
const double rotationTolerance = 0.01;

#endif
