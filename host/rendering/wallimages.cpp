// Wall images: naming and writing the walls' PNG files.
#include "rendering/wallimages.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include "base/report.h"

namespace {
// The tag goes before the last dot's suffix: "out/a.b.png" with "-2" keeps the first 11 - 3 - 1 =
// 7 characters and gives "out/a.b-2.png". Without a suffix it goes at the end.
QString tagged(const QString& path, const QString& tag) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return path + tag;
    return path.left(path.size() - suffix.size() - 1) + tag + "." + suffix;
}
} // namespace

// A single wall keeps the path as given; otherwise numbers start at 1, so wall 0 of 3 turns
// "a.png" into "a-1.png".
QString wallFileName(const QString& path, int wall, int walls) {
    if (walls <= 1)
        return path;
    return tagged(path, QStringLiteral("-%1").arg(wall + 1));
}

QString screenFileName(const QString& path, const QString& name) {
    return tagged(path, "-" + name);
}

// Sets reason only when it returns false; reason must not be null.
bool savePng(const QImage& image, const QString& file, QString* reason) {
    if (image.isNull()) {
        *reason = QStringLiteral("no picture was drawn");
        return false;
    }
    // The temporary file would be renamed over a device or a FIFO, or fail beside it.
    const QFileInfo target(file);
    if (target.exists() && !target.isFile()) {
        *reason = target.isDir() ? QStringLiteral("is a directory, not a file")
                                 : QStringLiteral("is not a regular file");
        return false;
    }
    // QSaveFile writes to a temporary file until commit(), so a failure before that leaves an
    // existing picture as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        *reason = out.errorString();
        return false;
    }
    if (!image.save(&out, "PNG")) {
        *reason = out.error() != QFileDevice::NoError ? out.errorString()
                                                      : QStringLiteral("cannot encode it as PNG");
        out.cancelWriting();
        return false;
    }
    // commit() does not notice a failure of the write that its close makes, so the rest is
    // written and checked first.
    if (!out.flush() || !out.commit()) {
        *reason = out.errorString();
        out.cancelWriting();
        return false;
    }
    return true;
}

// Returns the files that failed, with reasons, if given, gaining one entry for each in the same
// order. After a stop, the remaining walls are neither tried nor listed.
QStringList writeWallImages(const QVector<QImage>& images, const QString& path,
                            WriteFailure failure, const QStringList& names,
                            QStringList* reasons) {
    // QSaveFile makes no directories itself.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (images.isEmpty()) {
        if (reasons)
            *reasons << QStringLiteral("no picture was drawn");
        return {path};
    }
    QStringList failed;
    for (int wall = 0; wall < images.size(); ++wall) {
        // Walls beyond the end of names fall back to numbers: for two images, "a.png" and the one
        // name "left" give "a-left.png" and "a-2.png".
        const QString file = wall < names.size() ? screenFileName(path, names[wall])
                                                 : wallFileName(path, wall, images.size());
        QString reason;
        if (!savePng(images[wall], file, &reason)) {
            failed << file;
            if (reasons)
                *reasons << reason;
            if (failure == WriteFailure::Stops)
                break;
            continue;
        }
        reportOutput(QStringLiteral("wrote %1\n").arg(file));
    }
    return failed;
}
