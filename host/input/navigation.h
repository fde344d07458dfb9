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

    // The scene's own navigation by the arrow keys: how far a held key moves the viewer in
    // a second, and how many degrees it turns it.
    static constexpr double keyMovePerSecond = 200.0;
    static constexpr double keyTurnPerSecond = 50.0;
    // What the scene's update makes of key (an arrow key) held for seconds (negative: undone)
    // with the modifiers: Ctrl turns, Shift with Up and Down rises and sinks, otherwise Up and
    // Down fly and Left and Right step sideways. Nothing for other keys.
    static ViewMove keyMove(int key, Qt::KeyboardModifiers modifiers, double seconds);

    // steps: wheel steps, positive away from the user (forward).
    ViewMove wheel(double steps) const;
    // dx, dy: the drag in pixels, right and down positive.
    ViewMove drag(double dx, double dy, Qt::KeyboardModifiers modifiers) const;

  private:
    double moveSpeed;
    double startSpeed;
};

#endif
