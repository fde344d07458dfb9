// Shared set-up of the fuzz targets.
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

namespace fuzzsupport {

QString setUp() {
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    Q_UNUSED(app);
    static QTemporaryDir* dir = new QTemporaryDir;
    // The globe tile is looked up two levels above the stage directory.
    static const QString stage = [] {
        const QString path = dir->filePath("a/b");
        QDir().mkpath(path);
        QDir::setCurrent(path);
        return path;
    }();
    return stage;
}

void writeFile(const QString& relativePath, const QByteArray& content) {
    QDir().mkpath(QFileInfo(relativePath).absolutePath());
    QFile file(relativePath);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

void silenceDebugOutput() { QLoggingCategory::setFilterRules("stageview.*=false\nqt.*=false"); }

} // namespace fuzzsupport
