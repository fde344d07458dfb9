// EarthStage: name, context set-up and the frame over the elevation globe.
#include "earthstage.h"

#include <GL/gl.h>
#include <QFile>
#include <QImage>

#include "contextcache.h"
#include "glsupport.h"
#include "logging.h"
#include "qtcompat.h"
#include "regularfile.h"
#include "scenarioobject.h"
#include "scenelock.h"

EarthStage::EarthStage() = default;

EarthStage::~EarthStage() = default;

QString EarthStage::getName() {
    return QStringLiteral("earthstage");
}

void EarthStage::initializeScene() {
    // The buffer, the image and the texture map are shared by every context: one context is
    // set up at a time, and never while another draws.
    SceneWriteLocker locker(&lock);

    // The base scene's context settings; it takes no lock of its own.
    Scene::initializeScene();

    globeTerrain.load();

    // Only a regular file: a FIFO in its place would keep the scene waiting.
    QImage image;
    QFile file;
    QString reason;
    if (regularfile::open(&file, QStringLiteral("world_map_resized.png"), {}, &reason))
        image.load(&file, nullptr);
    SCENE_DEBUG() << QString::asprintf("image.width() = %d, image.height() = %d\n", image.width(),
                                       image.height());
    textureImage = image.isNull() ? QImage() : qtcompat::toGLFormat(image);
    SCENE_DEBUG() << QString::asprintf("textureImage.width() = %d, textureImage.height() = %d\n",
                                       textureImage.width(), textureImage.height());

    GLuint texture = 0;
    glEnable(GL_TEXTURE_2D);
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexImage2D(GL_TEXTURE_2D, 0, 3, textureImage.width(), textureImage.height(), 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, textureImage.isNull() ? nullptr : textureImage.constBits());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glDisable(GL_TEXTURE_2D);

    // In place of an earlier texture of this context; forgotten with the context, since a
    // later context may get the same address.
    ContextCache(glTextureNumMap, textureMutex, this)
        .replace(glsupport::currentContextKey(), texture);
}

void EarthStage::drawScene() {
    SceneReadLocker locker(&lock);
    float view_position[3], view_direction[3], wand_position[3];
    copyViewAndWand(view_position, view_direction, wand_position);

    beginFrame(view_position, view_direction);
    // The globe takes the place of the height map, which is never drawn here.
    globeTerrain.draw();
    drawObjectsWandAndMenu(wand_position);
}
