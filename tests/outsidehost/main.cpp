// A minimal host: loads each installed stage plug-in and prints its scene's name.
#include <QCoreApplication>
#include <QJsonObject>
#include <QPluginLoader>
#include <cstdio>

#include <sceneinterface.h>

// Tries all three plug-ins even after one fails. The exit status counts the failures, so 0 means
// each one loaded and gave a scene.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int failures = 0;
    for (const char* name : {"basicstage", "motionstage", "earthstage"}) {
        QPluginLoader loader(QStringLiteral(PLUGIN_DIR "/lib%1.so").arg(name));
        // Qt reads this metadata without running the plug-in's code, so a library with another
        // interface is turned away before instance() loads it.
        if (loader.metaData().value("IID").toString() != QLatin1String(SceneInterface_iid)) {
            std::fprintf(stderr, "%s: wrong interface: %s\n", name,
                         qPrintable(loader.errorString()));
            ++failures;
            continue;
        }
        SceneInterface* scene = qobject_cast<SceneInterface*>(loader.instance());
        if (!scene) {
            std::fprintf(stderr, "%s: %s\n", name, qPrintable(loader.errorString()));
            ++failures;
            continue;
        }
        std::printf("%s\n", qPrintable(scene->getName()));
        delete scene->getQObject();
    }
    return failures;
}
