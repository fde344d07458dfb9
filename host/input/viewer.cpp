// Viewer: eyes from the head, and the screens met by the wand or under a pixel.
#include "input/viewer.h"

#include <cmath>

// Turns a screen layout and a head pose into eye coordinates and answers two opposite questions
// with them: which screen a point is seen through, and which point lies under a pixel. The corners
// are worked out at construction, while the eyes follow from the head's pose at each call, so a
// new pose needs no refresh here. Screen indices are used unchecked and must lie between 0 and
// screens() - 1.
Viewer::Viewer() : Viewer(wallLayout(1, 0, 45.0, QSize(800, 600))) {}

Viewer::Viewer(const ScreenLayout& layout) : screenLayout(layout) {
    for (int screen = 0; screen < layout.screens.size(); ++screen)
        corners << layout.eyeCorners(screen);
}

Eyes Viewer::eyes() const {
    Eyes at;
    screenLayout.toEye(screenLayout.head.position, at.centre);
    // The head's x axis in tracker space; eye coordinates scale but do not turn it.
    const double* right = screenLayout.head.rotation;
    // With a separation of 0.06 and 10 units per metre each eye sits 0.3 units from the centre.
    const double half = screenLayout.eyeSeparation / 2 * screenLayout.unitsPerMetre;
    for (int i = 0; i < 3; ++i) {
        at.left[i] = at.centre[i] - half * right[i];
        at.right[i] = at.centre[i] + half * right[i];
    }
    return at;
}

ScreenView Viewer::screenView(int screen, double zNear, double zFar) const {
    ScreenView view;
    view.corners = corners[screen];
    view.zNear = zNear;
    view.zFar = zFar;
    view.stereo = screenLayout.stereo;
    return view;
}

int Viewer::screenMetBy(const float point[3]) const {
    const Eyes at = eyes();
    const double through[3] = {point[0], point[1], point[2]};
    int nearest = -1;
    double nearestDistance = 0;
    for (int screen = 0; screen < corners.size(); ++screen) {
        double u = 0, v = 0;
        if (!lineMeetsScreen(corners[screen], at.centre, through, &u, &v))
            continue;
        double onScreen[3];
        screenPoint(corners[screen], u, v, onScreen);
        double distance = 0;
        for (int i = 0; i < 3; ++i)
            distance += (onScreen[i] - at.centre[i]) * (onScreen[i] - at.centre[i]);
        // Squared distances order the screens as true ones would; on a tie the lower index stays.
        if (nearest < 0 || distance < nearestDistance) {
            nearest = screen;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void Viewer::wandForPixel(int screen, double x, double y, const QSize& surface, double distance,
                          float wand[3]) const {
    const QSize eyeSize = stereoEyeArea(screenLayout.stereo, surface, 0).size();
    const double width = qMax(1, eyeSize.width()), height = qMax(1, eyeSize.height());
    // Either eye's part of the surface shows the whole screen.
    const double u = (std::fmod(x, width) + 0.5) / width;
    // Pixel rows grow downwards but v grows upwards: row 0 of 600 gives v = 0.999. The remainder
    // folds the second eye's part onto the first, so column 1000 at width 800 counts as 200.
    const double v = 1.0 - (std::fmod(y, height) + 0.5) / height;
    const ScreenCorners& at = corners[screen];
    const Eyes eye = eyes();
    double onScreen[3];
    screenPoint(at, u, v, onScreen);
    // The screen's normal towards the viewer, and the eye's distance from the screen's plane.
    double across[3], up[3], toPoint[3];
    for (int i = 0; i < 3; ++i) {
        across[i] = at.lowerRight[i] - at.lowerLeft[i];
        up[i] = at.upperLeft[i] - at.lowerLeft[i];
        toPoint[i] = onScreen[i] - eye.centre[i];
    }
    const double normal[3] = {across[1] * up[2] - across[2] * up[1],
                              across[2] * up[0] - across[0] * up[2],
                              across[0] * up[1] - across[1] * up[0]};
    const double length =
        std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
    // toPoint runs against the normal, so the minus sign makes the depth positive for an eye in
    // front.
    const double depth =
        -(normal[0] * toPoint[0] + normal[1] * toPoint[1] + normal[2] * toPoint[2]) / length;
    // Similar triangles: distance 2 at depth 4 puts the wand halfway to the pixel's point. An eye
    // in the screen's plane leaves the wand at the eye.
    const double scale = depth != 0 ? distance / depth : 0;
    for (int i = 0; i < 3; ++i)
        wand[i] = float(eye.centre[i] + toPoint[i] * scale);
}
