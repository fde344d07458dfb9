// A program that draws two frames of a scene with two scene commands, the wand ray crossing
// the view, and saves them in the directory given: ray.png, and menu.png with the command
// menu open. With "--no-glut" it points GLUT at an X display that does not exist once its own
// window and context are made, so that GLUT cannot start.
#include <QGuiApplication>
#include <QString>
#include <cstdio>
#include <cstring>

#include "glwindow.h"
#include "testscene.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: glutframe <output dir> [--no-glut]\n");
        return 2;
    }
    const QString dir = QString::fromLocal8Bit(argv[1]);
    const bool withoutGlut = argc > 2 && std::strcmp(argv[2], "--no-glut") == 0;

    GLWindow window(160, 120);
    if (!window.makeCurrent()) {
        std::fprintf(stderr, "glutframe: cannot make an OpenGL context current\n");
        return 2;
    }
    // Qt keeps the connection it has; GLUT looks the display up on its first use.
    if (withoutGlut)
        qputenv("DISPLAY", ":9999");
    window.setPerspective();

    TestScene scene;
    scene.addSceneCommand("Start simulation");
    scene.addSceneCommand("Stop simulation");
    scene.initializeScene();
    // The wand low on the left, turned to point right and a little away from the viewer.
    scene.setWandPosition(-0.4f, -0.25f, -1);
    TestScene::set(scene.wandDirection, {0, 80, 0});
    scene.drawScene();
    if (!window.backBuffer().save(dir + "/ray.png"))
        return 3;

    // The menu as "button1" opens it at a wand at (-0.75, -0.6, -1).
    scene.wandMode = Scene::SELECT_COMMAND;
    TestScene::set(scene.commandPosition, {-0.75f, -0.6f, -2});
    scene.drawScene();
    if (!window.backBuffer().save(dir + "/menu.png"))
        return 3;
    return 0;
}
