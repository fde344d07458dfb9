// The pixel that a pick pass reads, for shapes that can leave out what cannot cover it.
#ifndef PICKPIXEL_H
#define PICKPIXEL_H

namespace pickpixel {

// The planes, in clip coordinates, of the narrow frustum through the pixel (widened by a
// pixel each way) and of the near and far planes: a clip point c lies inside when p . c >= 0
// for every plane p.
struct Planes {
    double clip[6][4];
};

// Sets the planes for the calling thread while the pick pass draws into its pixel.
class Scope {
  public:
    explicit Scope(const Planes* planes);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    const Planes* previous;
};

// True while a pick pass draws into its one pixel on this thread.
bool active();

// False when the box, in the coordinates that the current model-view matrix maps to the eye,
// lies wholly outside one of the planes, so that nothing in it can cover the pixel; true
// otherwise, when no pass is active, and for a box that is not finite.
bool mayCover(const float box[3][2]);

} // namespace pickpixel

#endif
