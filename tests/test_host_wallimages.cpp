// Tests of the walls' pictures: their files' names and how they are written.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "casename.h"
#include "rendering/wallimages.h"

namespace {

// Checks how the pictures of several walls are named and written to disk. The table covers the
// naming alone, without touching files; the other tests write small one-coloured pictures into a
// temporary folder and read them back or look at the list of failed files. That list is how
// writeWallImages reports: empty means that every picture was written.
struct FileCase {
    const char* name;
    const char* path;
    // wall counts from 0 but the number in the file name from 1: wall 15 of 16 gives "-16".
    int wall, walls;
    const char* file;
};

// clang-format off
const FileCase fileCases[] = {
    {"OneWallKeepsThePath", "/out/walls.png", 0, 1, "/out/walls.png"},
    {"FirstOfTwo", "/out/walls.png", 0, 2, "/out/walls-1.png"},
    {"SixteenthWall", "/out/walls.png", 15, 16, "/out/walls-16.png"},
    {"OnlyTheLastExtension", "/out/walls.view.png", 1, 2, "/out/walls.view-2.png"},
    {"NoExtension", "/out/walls", 2, 3, "/out/walls-3"},
    {"DotInTheFolderOnly", "/out.d/walls", 0, 2, "/out.d/walls-1"},
};
// clang-format on

class WallFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(WallFile, NumbersEveryWallBeforeTheExtension) {
    const FileCase& c = GetParam();
    EXPECT_EQ(wallFileName(c.path, c.wall, c.walls), c.file);
}

INSTANTIATE_TEST_SUITE_P(Walls, WallFile, ::testing::ValuesIn(fileCases), CaseName());

// PNG is lossless, so a picture read back can be compared with the one written pixel for pixel.
QImage filled(QRgb colour) {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

TEST(WallImages, WritesOneFilePerWallInAFolderMadeForThem) {
    QTemporaryDir dir;
    // The new temporary folder is empty, so both "out" and "shots" have to be made by the write.
    const QString path = dir.filePath("out/shots/walls.png");
    const QVector<QImage> images{filled(qRgb(200, 10, 10)), filled(qRgb(10, 200, 10))};
    EXPECT_TRUE(writeWallImages(images, path).isEmpty());
    EXPECT_EQ(QImage(dir.filePath("out/shots/walls-1.png")), images[0]);
    EXPECT_EQ(QImage(dir.filePath("out/shots/walls-2.png")), images[1]);
    // With two walls only the numbered files appear. This must be checked before the single
    // picture below is written to the same path.
    EXPECT_FALSE(QFileInfo::exists(path));

    EXPECT_TRUE(writeWallImages({images[1]}, path).isEmpty());
    EXPECT_EQ(QImage(path), images[1]) << "a single wall's file is the path itself";
}

TEST(WallImages, SaysWhichFilesCouldNotBeWritten) {
    QTemporaryDir dir;
    // A file where the folder would have to be.
    QFile blocker(dir.filePath("blocker"));
    // Opening for writing creates the file, so "blocker" exists as a plain file and no folder of
    // that name can be made.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString path = dir.filePath("blocker/walls.png");
    const QVector<QImage> images{filled(qRgb(1, 2, 3)), filled(qRgb(4, 5, 6))};

    EXPECT_EQ(writeWallImages(images, path), QStringList{dir.filePath("blocker/walls-1.png")})
        << "by default the writing stops at the first file";
    EXPECT_EQ(
        writeWallImages(images, path, WriteFailure::GoesOn),
        (QStringList{dir.filePath("blocker/walls-1.png"), dir.filePath("blocker/walls-2.png")}));
    // With no pictures there is no wall to number, so the path itself is reported as failed.
    EXPECT_EQ(writeWallImages({}, dir.filePath("walls.png")),
              QStringList{dir.filePath("walls.png")})
        << "no picture";
    EXPECT_EQ(
        writeWallImages({QImage(), images[1]}, dir.filePath("walls.png"), WriteFailure::GoesOn),
        QStringList{dir.filePath("walls-1.png")})
        << "a missing picture";
    // The null first picture fails, yet GoesOn still writes the second wall's.
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("walls-2.png")));
}

} // namespace
