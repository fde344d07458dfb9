// Wall images: the file of each wall's picture, and writing the pictures of a frame.
#ifndef WALLIMAGES_H
#define WALLIMAGES_H

#include <QImage>
#include <QString>
#include <QStringList>
#include <QVector>

// The file name of wall's picture (from 0): path itself for a single wall, else path with
// "-<wall + 1>" before its extension.
QString wallFileName(const QString& path, int wall, int walls);

// The file name of a named screen's picture: path with "-<name>" before its extension.
QString screenFileName(const QString& path, const QString& name);

// What writing a frame's pictures does after a file that cannot be written: stop there (the
// host ends with an error), or go on with the other walls (a screenshot).
enum class WriteFailure { Stops, GoesOn };

// Writes a frame's pictures, one per wall, as PNG files named after path by wallFileName,
// making their folder, and says "wrote <file>" for each on standard output; with names (one per
// picture) the files are named after the screens by screenFileName instead. Returns the files
// that could not be written (path itself when there is no picture), in wall order.
QStringList writeWallImages(const QVector<QImage>& images, const QString& path,
                            WriteFailure failure = WriteFailure::Stops,
                            const QStringList& names = {});

#endif
