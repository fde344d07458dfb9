// SavedGlState: saving and restoring the OpenGL state around the host's own painting.
#include "rendering/savedglstate.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

namespace {

QOpenGLExtraFunctions* functions() {
    return QOpenGLContext::currentContext()->extraFunctions();
}

void pushMatrix(GLenum mode) {
    glMatrixMode(mode);
    glPushMatrix();
}

void popMatrix(GLenum mode) {
    glMatrixMode(mode);
    glPopMatrix();
}

} // namespace

SavedGlState::SavedGlState() {
    QOpenGLExtraFunctions* f = functions();
    // What no attribute group holds.
    f->glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    f->glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    f->glGetIntegerv(GL_CLIENT_ACTIVE_TEXTURE, &clientActiveTexture);
    f->glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    f->glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
    f->glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &pixelPackBuffer);
    f->glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &pixelUnpackBuffer);
    f->glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    f->glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &readFramebuffer);
    f->glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    f->glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);

    // The matrix mode is in the transform group, so the stacks are pushed after it is saved.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    pushMatrix(GL_PROJECTION);
    pushMatrix(GL_MODELVIEW);
    // The texture matrix of every unit the painter may use; the first is enough for its
    // text and fills, and the scene uses no other.
    f->glActiveTexture(GL_TEXTURE0);
    pushMatrix(GL_TEXTURE);
}

SavedGlState::~SavedGlState() {
    QOpenGLExtraFunctions* f = functions();
    f->glBindVertexArray(GLuint(vertexArray));
    f->glActiveTexture(GL_TEXTURE0);
    popMatrix(GL_TEXTURE);
    popMatrix(GL_MODELVIEW);
    popMatrix(GL_PROJECTION);
    glPopClientAttrib();
    glPopAttrib();

    f->glUseProgram(GLuint(program));
    f->glActiveTexture(GLenum(activeTexture));
    // The client-side active texture unit is a fixed-function call of its own.
    using ClientActiveTexture = void (*)(GLenum);
    auto clientActive = reinterpret_cast<ClientActiveTexture>(
        QOpenGLContext::currentContext()->getProcAddress("glClientActiveTexture"));
    if (clientActive)
        clientActive(GLenum(clientActiveTexture));
    f->glBindBuffer(GL_ARRAY_BUFFER, GLuint(arrayBuffer));
    f->glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, GLuint(elementBuffer));
    f->glBindBuffer(GL_PIXEL_PACK_BUFFER, GLuint(pixelPackBuffer));
    f->glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(pixelUnpackBuffer));
    f->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(drawFramebuffer));
    f->glBindFramebuffer(GL_READ_FRAMEBUFFER, GLuint(readFramebuffer));
    f->glBindRenderbuffer(GL_RENDERBUFFER, GLuint(renderbuffer));
}
