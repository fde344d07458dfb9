// SavedGlState: the OpenGL state that a QPainter on the context may change, kept and put back.
#ifndef SAVEDGLSTATE_H
#define SAVEDGLSTATE_H

#include <GL/gl.h>

// Saves on construction and restores on destruction, in the current context: every attribute
// group and client attribute group, the three matrix stacks' tops, the shader program, the
// active texture units, the bound buffers and framebuffers. The host paints over a frame
// between two of the scene's frames, and the scene's next frame must come out as if nothing
// had been painted.
class SavedGlState {
  public:
    SavedGlState();
    ~SavedGlState();
    SavedGlState(const SavedGlState&) = delete;
    SavedGlState& operator=(const SavedGlState&) = delete;

  private:
    GLint program = 0;
    GLint activeTexture = 0;
    GLint clientActiveTexture = 0;
    GLint arrayBuffer = 0;
    GLint elementBuffer = 0;
    GLint pixelPackBuffer = 0;
    GLint pixelUnpackBuffer = 0;
    GLint drawFramebuffer = 0;
    GLint readFramebuffer = 0;
    GLint renderbuffer = 0;
    GLint vertexArray = 0;
};

#endif
