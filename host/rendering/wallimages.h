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

// Writes one picture in the format its file name's extension names among those Qt writes
// (PNG for any other) through a temporary file that is renamed over file only
// once it is written whole, so that a failed write leaves an earlier file as it was. A file
// that exists and is not a regular file (a device, a FIFO) is not written. False with
// *reason set when the file could not be written.
bool saveImage(const QImage& image, const QString& file, QString* reason);

// Writes a frame's pictures, one per wall, as files named after path by wallFileName,
// making their folder, and says "wrote <file>" for each on standard output once it is
// written; with names (one per
// picture) the files are named after the screens by screenFileName instead. Returns the files
// that could not be written (path itself when there is no picture), in wall order, and, when
// reasons is given, why, in the same order.
QStringList writeWallImages(const QVector<QImage>& images, const QString& path,
                            WriteFailure failure = WriteFailure::Stops,
                            const QStringList& names = {}, QStringList* reasons = nullptr);

#endif
