// Wall images: naming and writing the walls' PNG files.
#include "wallimages.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {
QString tagged(const QString& path, const QString& tag) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return path + tag;
    return path.left(path.size() - suffix.size() - 1) + tag + "." + suffix;
}
} // namespace

QString wallFileName(const QString& path, int wall, int walls) {
    if (walls <= 1)
        return path;
    return tagged(path, QStringLiteral("-%1").arg(wall + 1));
}

QString screenFileName(const QString& path, const QString& name) {
    return tagged(path, "-" + name);
}

QStringList writeWallImages(const QVector<QImage>& images, const QString& path,
                            WriteFailure failure, const QStringList& names) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (images.isEmpty())
        return {path};
    QStringList failed;
    for (int wall = 0; wall < images.size(); ++wall) {
        const QString file = wall < names.size() ? screenFileName(path, names[wall])
                                                 : wallFileName(path, wall, images.size());
        if (images[wall].isNull() || !images[wall].save(file, "PNG")) {
            failed << file;
            if (failure == WriteFailure::Stops)
                break;
            continue;
        }
        std::printf("wrote %s\n", qPrintable(file));
        std::fflush(stdout);
    }
    return failed;
}
