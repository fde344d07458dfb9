// Tests of the file digests that cluster nodes compare before the first frame.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "config/filehashes.h"

namespace {
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

TEST(FileHashes, ContentsMustAgreeAndPathsMayDiffer) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.scn"), b = dir.filePath("b.scn"), c = dir.filePath("c.scn");
    write(a, "<scene_definition/>\n");
    write(b, "<scene_definition/>\n");
    write(c, "<scene_definition/> \n");
    const QVector<FileHash> head = hashFiles({{"scene definition", a}, {"scenario", a}});

    QVector<FileHash> node;
    ASSERT_TRUE(
        decodeHashes(encodeHashes(hashFiles({{"scene definition", b}, {"scenario", a}})), &node));
    EXPECT_EQ(firstDifference(head, node, 1, "n1"), QString());

    node = hashFiles({{"scene definition", a}, {"scenario", c}});
    const QString line = firstDifference(head, node, 2, "n2");
    EXPECT_TRUE(line.startsWith("rank 2 on host n2 has a different scenario: " + c))
        << line.toStdString();

    node = hashFiles({{"scene definition", dir.filePath("missing.scn")}, {"scenario", a}});
    EXPECT_TRUE(firstDifference(head, node, 3, "n3")
                    .startsWith("rank 3 on host n3 cannot read its scene definition"));
    node = hashFiles({{"scene definition", dir.path()}, {"scenario", a}});
    EXPECT_TRUE(firstDifference(head, node, 3, "n3").endsWith("not a regular file"));
    node = hashFiles({{"scene definition", a}});
    EXPECT_TRUE(firstDifference(head, node, 1, "n1").contains("was not given the scenario"));
}

TEST(FileHashes, BytesThatAreNotAListAreRefused) {
    QVector<FileHash> hashes;
    const QByteArray good = encodeHashes({FileHash{"scenario", "/x", "abc", ""}});
    EXPECT_TRUE(decodeHashes(good, &hashes));
    EXPECT_FALSE(decodeHashes(good.left(good.size() - 1), &hashes));
    EXPECT_FALSE(decodeHashes(good + "x", &hashes));
    EXPECT_FALSE(decodeHashes(QByteArray("\xff\xff\xff\xff", 4), &hashes));
}
