// Wall images: naming and writing the walls' PNG files.
#include "wallimages.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

QString wallFileName(const QString& path, int wall, int walls) {
    if (walls <= 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    const QString tag = QStringLiteral("-%1").arg(wall + 1);
    if (suffix.isEmpty())
        return path + tag;
    return path.left(path.size() - suffix.size() - 1) + tag + "." + suffix;
}

QStringList writeWallImages(const QVector<QImage>& images, const QString& path,
                            WriteFailure failure) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (images.isEmpty())
        return {path};
    QStringList failed;
    for (int wall = 0; wall < images.size(); ++wall) {
        const QString file = wallFileName(path, wall, images.size());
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
