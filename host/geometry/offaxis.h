// Off-axis projection: a screen's frustum from its corners and the eye, and points on screens.
#ifndef OFFAXIS_H
#define OFFAXIS_H

// A flat rectangular screen by three of its corners, in eye coordinates.
struct ScreenCorners {
    double lowerLeft[3] = {-1, -1, -1};
    double lowerRight[3] = {1, -1, -1};
    double upperLeft[3] = {-1, 1, -1};
};

// The projection matrix (column by column, as OpenGL takes it) that shows the scene through
// the screen from eye: the screen's frustum at zNear, with the screen's turn and the eye's
// offset folded in, so that the model-view matrix stays the scene's own.
void offAxisMatrix(const ScreenCorners& screen, const double eye[3], double zNear, double zFar,
                   double matrix[16]);

// Where the line from from through through meets the screen, beyond from: u to the right
// and v up, 0 to 1 across the screen from its lower left corner. False when the line runs
// along the screen's plane, meets it behind from, or meets the plane outside the screen.
bool lineMeetsScreen(const ScreenCorners& screen, const double from[3], const double through[3],
                     double* u, double* v);

// The point of the screen at u to the right and v up (0 to 1 from its lower left corner).
void screenPoint(const ScreenCorners& screen, double u, double v, double point[3]);

#endif
