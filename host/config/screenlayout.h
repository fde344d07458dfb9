// ScreenLayout: screens standing in tracker space, the head, stereo and the tracker binding.
#ifndef SCREENLAYOUT_H
#define SCREENLAYOUT_H

#include <QPoint>
#include <QSize>
#include <QString>
#include <QVector>

#include "geometry/offaxis.h"
#include "geometry/projection.h"
#include "tracking/trackedinput.h"

// A pose in tracker space: a position and the rotation (column by column) that turns the
// head's axes (x right, y up, z back) into tracker space.
struct HeadPose {
    double position[3] = {0, 0, 0};
    double rotation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};

// The rotation of a head turned by yaw (about y, positive to the left), then pitch (about x,
// positive up), then roll (about z), all in degrees.
void headRotation(double yaw, double pitch, double roll, double rotation[9]);

// One screen: its corners in tracker space (metres), its pixels for each eye, and where its
// window goes on the desktop.
struct LayoutScreen {
    QString name;
    ScreenCorners corners;
    QSize size{800, 600};
    QPoint position;
    int rank = 0; // the cluster process that draws it
};

struct ScreenLayout {
    double unitsPerMetre = 1.0;
    double origin[3] = {0, 0, 0};
    double eyeSeparation = 0.065; // metres
    HeadPose head;
    QVector<LayoutScreen> screens;
    StereoMode stereo = StereoMode::None;
    TrackerBinding tracker;
    // Walls of --contexts write <output>-<n>.png; a layout file's screens <output>-<name>.png.
    bool namedFiles = true;

    // A point of tracker space in the scene's eye coordinates.
    void toEye(const double tracker[3], double eye[3]) const;
    // A screen's corners in eye coordinates.
    ScreenCorners eyeCorners(int screen) const;
};

// The largest angle, in degrees, by which a screen's corners may miss a right angle.
const double rightAngleTolerance = 0.1;
// A screen's pixels for each eye: 1 to this in each direction.
const int maxScreenPixels = 16384;
// Screens in one layout: 1 to this, as many as walls may be.
const int maxLayoutScreens = 16;
// The characters of a screen's name: 1 to this, none of them "/" or a control character, and
// no "..".
const int maxScreenNameLength = 64;

// Reads a layout document; name is the file the messages name. Screens without a size get
// defaultSize, without a position the place right of the screen before. A screen's corners
// within the right-angle tolerance are squared: upper_left turns about lower_left in the
// screen's plane, to the right angle, keeping its distance. On failure false with
// "<name>: <path in the document>: <reason>" in *error.
bool parseScreenLayout(const QString& name, const QByteArray& text, const QSize& defaultSize,
                       ScreenLayout* layout, QString* error);
bool loadScreenLayout(const QString& path, const QSize& defaultSize, ScreenLayout* layout,
                      QString* error);

// The walls of --contexts and --wall-angle as screens for a head at the origin: each one unit
// of view away in the direction of its heading, side by side on the desktop.
ScreenLayout wallLayout(int walls, double angle, double fovy, const QSize& size);

#endif
