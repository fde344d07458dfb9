// Navigation: the host's own moves of the viewer, from the wheel and middle-button drags.
#ifndef NAVIGATION_H
#define NAVIGATION_H

#include <Qt>

// A move and a turn of the viewer, as moveViewPosition and rotateViewDirection take them.
struct ViewMove {
    float move[3] = {0, 0, 0}; // sideways, up, back (relative to the heading)
    float turn[3] = {0, 0, 0}; // pitch, heading, roll in degrees
};

// Turns wheel steps and middle-button drags into moves at the speed the user sets: a wheel
// step moves the viewer speed units forward or back; a drag turns it by turnPerPixel degrees
// a pixel (left and right turn, up and down look), with Shift it moves it sideways and up
// and down, speed units every pixelsPerStep pixels.
class Navigation {
  public:
    static constexpr double minSpeed = 1e-6;
    static constexpr double maxSpeed = 1e9;
    static constexpr double turnPerPixel = 0.2;
    static constexpr double pixelsPerStep = 20.0;

    explicit Navigation(double speed);

    double speed() const { return moveSpeed; }
    // Halve and double the speed, within minSpeed and maxSpeed.
    void halveSpeed();
    void doubleSpeed();
    // Back to the speed it started with.
    void resetSpeed() { moveSpeed = startSpeed; }

    // steps: wheel steps, positive away from the user (forward).
    ViewMove wheel(double steps) const;
    // dx, dy: the drag in pixels, right and down positive.
    ViewMove drag(double dx, double dy, Qt::KeyboardModifiers modifiers) const;

  private:
    double moveSpeed;
    double startSpeed;
};

#endif
