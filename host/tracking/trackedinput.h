// TrackedInput: what one tracker reading gives the host, and which tracked things it uses.
#ifndef TRACKEDINPUT_H
#define TRACKEDINPUT_H

#include <QMap>
#include <QString>

// A tracked pose in tracker space: metres, y up. rotation is the 3 x 3 matrix that turns the
// body's axes into tracker space, column by column.
struct TrackedPose {
    bool valid = false;
    double position[3] = {0, 0, 0};
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The newest head and wand poses and the wand's buttons (bit n: button n held). A pose that
// was not reported, or only with negative quality, keeps its last valid value.
struct TrackedInput {
    TrackedPose head;
    TrackedPose wand;
    bool hasButtons = false;
    unsigned buttons = 0;
    // The buttons that went down, and those that went up, at least once since the previous
    // reading: a click shorter than a frame is in both, and no longer in buttons.
    unsigned pressed = 0;
    unsigned released = 0;
};

// Which tracked body is the head, which hand-held flystick the wand, and the scene's button
// name for each of the flystick's buttons.
struct TrackerBinding {
    int headBody = 0;
    int wandFlystick = 0;
    QMap<int, QString> buttons{{0, QStringLiteral("button3")}, {1, QStringLiteral("button1")}};
};

#endif
