// Helpers for the drawing tests: projections and views, whole-frame read-back, coverage and
// colour checks, the scene's context state, and drawing in several contexts from one thread
// each.
#ifndef DRAWING_SUPPORT_H
#define DRAWING_SUPPORT_H

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "glwindow.h"

namespace drawing {

struct Rgb {
    int r, g, b;
};

inline std::string describe(const Rgb& c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) +
           ")";
}

inline bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
           std::abs(a.b - b.b) <= tolerance;
}

inline int toByte(double value) {
    return int(std::lround(std::min(1.0, std::max(0.0, value)) * 255));
}

inline Rgb rgb(double r, double g, double b) {
    return {toByte(r), toByte(g), toByte(b)};
}

// A surface lit by light 0 as the scene sets it up: global ambient 0.2 and light ambient 0.5,
// both on the default ambient material 0.2, plus the diffuse colour c times n.l.
inline double lit(double c, double nl) {
    return 0.2 * 0.2 + 0.5 * 0.2 + c * std::max(0.0, nl);
}
inline Rgb litRgb(double r, double g, double b, double nl) {
    return rgb(lit(r, nl), lit(g, nl), lit(b, nl));
}

// Viewport over the window, an orthographic view of [-half, half] on x and y (scene units
// per pixel = 2 half / width), depth range [-100, 100], model-view identity and current.
void setOrtho(GLWindow& window, double half);

// Light 0 as a directional light shining along the eye's -z: faces turned to the viewer get
// n.l = 1.
void lightFromViewer();

void clearTo(double r, double g, double b);

// The object tests' frame: 10 pixels per scene unit on a window 100 pixels wide, lit from the
// viewer, cleared to blue, the scene 20 units ahead and the current colour (r, g, b).
void prepareObjectFrame(GLWindow& window, double r, double g, double b);

// Looks straight down on a grid, unlit, without depth test, back faces culled, on a square
// viewport of the given pixels: scene x runs to the right over [0, width], the distance along
// -z runs up over [0, depth], elevation points at the viewer. Clears to black.
void lookDown(float width, float depth, int pixels = 64);

// Checks the state that the scene's initializeScene sets in the current context: shading,
// capabilities, light 0, colour material, blending, culling and the line width.
void expectSceneContextState();

// The back buffer, read once; (x, y) from the lower left corner.
class Frame {
  public:
    Frame(int width, int height);
    explicit Frame(GLWindow& window) : Frame(window.width(), window.height()) {}
    Rgb at(int x, int y) const {
        const unsigned char* p = &data[(size_t(y) * w + x) * 4];
        return {p[0], p[1], p[2]};
    }
    int width() const { return w; }
    int height() const { return h; }

  private:
    int w, h;
    std::vector<unsigned char> data;
};

// A rectangle in window coordinates (pixels, origin at the lower left corner).
struct Rect {
    double x0, y0, x1, y1;
    bool contains(double x, double y, double margin) const {
        return x > x0 + margin && x < x1 - margin && y > y0 + margin && y < y1 - margin;
    }
    bool excludes(double x, double y, double margin) const {
        return x < x0 - margin || x > x1 + margin || y < y0 - margin || y > y1 + margin;
    }
};

// Window position of a point under the current model-view and projection matrices.
std::array<double, 3> project(double x, double y, double z);

// The window rectangle that bounds the projection of a box (min and max corners) under the
// current matrices.
Rect projectedBox(const std::array<double, 3>& lo, const std::array<double, 3>& hi);

// Counts the pixels whose centres lie more than margin inside rect and fail inside(), and
// those more than margin outside it and fail outside(). Pixels near the edge are not judged.
struct Coverage {
    int insideChecked = 0, insideWrong = 0, outsideChecked = 0, outsideWrong = 0;
};
Coverage checkCoverage(const Frame& frame, const Rect& rect, double margin,
                       const std::function<bool(const Rgb&)>& inside,
                       const std::function<bool(const Rgb&)>& outside);

// Hidden windows of one size, each with a context of its own.
class Windows {
  public:
    Windows(int count, int width, int height);
    std::vector<GLWindow*> all() const;
    GLWindow& operator[](int index) { return *windows[size_t(index)]; }
    // Destroys the windows and their contexts.
    void clear() { windows.clear(); }

  private:
    std::vector<std::unique_ptr<GLWindow>> windows;
};

// Runs work(index) on one thread per window, each with its window's context current, all
// released at the same moment; before(index), when given, runs in each thread ahead of the
// common start. The contexts come back to the calling thread afterwards.
void drawInThreads(const std::vector<GLWindow*>& windows, const std::function<void(int)>& work,
                   const std::function<void(int)>& before = {});

} // namespace drawing

#endif
