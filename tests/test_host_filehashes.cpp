// Tests of the file digests that cluster nodes compare before the first frame.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "casename.h"
#include "config/filehashes.h"

namespace {
// Writes small files to a temporary directory, hashes them and checks what clusterDifference says
// of the lists, where the position in the vector is the rank and the host names run parallel to
// it. Some lists first pass through encodeHashes and decodeHashes, so that the comparison sees
// what the encoding kept. The first test changes one node's list at a time, while the table sets
// the terrain and an option of each rank.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // A failed open leaves only this helper; the test that called it runs on, with the failure
    // recorded.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The bytes are flushed when file is destroyed at the return, so callers can hash the path
    // straight away.
    file.write(bytes);
}

// The difference between the head node's list and one node's, which has the given rank; the
// ranks between them hold the head's list.
QString firstDifference(const QVector<FileHash>& head, const QVector<FileHash>& node, int rank,
                        const QString& host) {
    // Rank 3 makes four lists: 0 to 3 start as copies of head, then index 3 is replaced. The rank
    // must be at least 1, or the head's own list would be overwritten.
    QVector<QVector<FileHash>> lists(rank + 1, head);
    lists[rank] = node;
    QStringList hosts;
    for (int r = 0; r <= rank; ++r)
        hosts << (r == rank ? host : QStringLiteral("n%1").arg(r));
    return clusterDifference(lists, hosts).text;
}
} // namespace

TEST(FileHashes, ContentsMustAgreeAndPathsMayDiffer) {
    QTemporaryDir dir;
    const QString a = dir.filePath("a.scn"), b = dir.filePath("b.scn"), c = dir.filePath("c.scn");
    write(a, "<scene_definition/>\n");
    write(b, "<scene_definition/>\n");
    // One blank more than a and b: the same XML in meaning, but other bytes and so another digest.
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

    // A missing file still gets an entry in the list, so it is reported as lacking; a name without
    // an entry is reported below as not given.
    node = hashFiles({{"scene definition", dir.filePath("missing.scn")}, {"scenario", a}});
    EXPECT_TRUE(firstDifference(head, node, 3, "n3")
                    .startsWith("rank 3 on host n3 lacks the scene definition"));
    node = hashFiles({{"scene definition", dir.path()}, {"scenario", a}});
    EXPECT_TRUE(firstDifference(head, node, 3, "n3").endsWith("not a regular file"));
    node = hashFiles({{"scene definition", a}});
    EXPECT_TRUE(firstDifference(head, node, 1, "n1").contains("was not given the scenario"));
}

TEST(FileHashes, BytesThatAreNotAListAreRefused) {
    QVector<FileHash> hashes;
    const QByteArray good = encodeHashes({FileHash{"scenario", "/x", "abc", ""}});
    EXPECT_TRUE(decodeHashes(good, &hashes));
    // The list must fill the bytes exactly: one byte short is refused, and so is one byte too
    // many.
    EXPECT_FALSE(decodeHashes(good.left(good.size() - 1), &hashes));
    EXPECT_FALSE(decodeHashes(good + "x", &hashes));
    EXPECT_FALSE(decodeHashes(QByteArray("\xff\xff\xff\xff", 4), &hashes));
}

struct DifferenceCase {
    const char* name;
    // Per rank, what its terrain is: "a" or "b" (files of other contents), "missing", "dir".
    QStringList terrains;
    // Needs at least as many entries as terrains, since the test loops over terrains and indexes
    // this with the same rank.
    QStringList deltaTimes; // per rank, its --delta-time
    // A %1 here is replaced by the temporary directory, whose path is known only at run time.
    const char* text;       // the difference, empty when none
    bool option;
};

class ClusterDifferences : public ::testing::TestWithParam<DifferenceCase> {};

// A file missing on every node is no difference; one missing on some names them all; a
// directory is not a regular file; an option that differs is named.
TEST_P(ClusterDifferences, NameTheRanksAndWhatDiffers) {
    const DifferenceCase& c = GetParam();
    QTemporaryDir dir;
    // These contents fix the digests quoted in OtherContents: the SHA-256 of "a" begins
    // ca978112ca1b, that of "b" 3e23e8160039.
    write(dir.filePath("a.dem"), "a");
    write(dir.filePath("b.dem"), "b");
    QDir(dir.path()).mkdir("dir.dem");
    QVector<QVector<FileHash>> lists;
    QStringList hosts;
    for (int rank = 0; rank < c.terrains.size(); ++rank) {
        // Options stand ahead of files in each list. In OptionBeforeFile rank 1 differs in both,
        // with delta-time 0.2 against 0.1 and no terrain, and the text names the option alone.
        lists << hashOptions({{"--contexts", "2"}, {"--delta-time", c.deltaTimes[rank]}}) +
                     hashFiles({{"terrain", dir.filePath(c.terrains[rank] + ".dem")}});
        hosts << QStringLiteral("n%1").arg(rank);
    }
    QVector<QVector<FileHash>> decoded;
    for (const QVector<FileHash>& list : lists) {
        QVector<FileHash> back;
        ASSERT_TRUE(decodeHashes(encodeHashes(list), &back));
        decoded << back;
    }
    const ClusterDifference difference = clusterDifference(decoded, hosts);
    // One arg call fills every %1, as in OtherContents, which has two; an empty text has none and
    // stays empty.
    EXPECT_EQ(difference.text.toStdString(), QString(c.text).arg(dir.path()).toStdString());
    EXPECT_EQ(difference.option, c.option);
}

// clang-format off
const DifferenceCase differenceCases[] = {
    {"AllAlike",              {"a", "a", "a"},             {"0.1", "0.1", "0.1"}, "", false},
    {"MissingEverywhere",     {"missing", "missing"},      {"0.1", "0.1"},        "", false},
    {"DirectoryEverywhere",   {"dir", "dir"},              {"0.1", "0.1"},        "", false},
    {"MissingOnOneRank",      {"a", "missing", "a"},       {"0.1", "0.1", "0.1"}, "rank 1 on host n1 lacks the terrain %1/missing.dem, which rank 0 has", false},
    {"MissingOnTwoRanks",     {"a", "missing", "missing"}, {"0.1", "0.1", "0.1"}, "rank 1 on host n1 and rank 2 on host n2 lack the terrain %1/missing.dem, which rank 0 has", false},
    {"MissingOnRankZeroOnly", {"missing", "a"},            {"0.1", "0.1"},        "rank 0 on host n0 lacks the terrain %1/missing.dem, which rank 1 has", false},
    {"DirectoryOnOneRank",    {"a", "dir"},                {"0.1", "0.1"},        "rank 1 on host n1 cannot read its terrain %1/dir.dem: not a regular file", false},
    {"DirectoryOnRankZero",   {"dir", "a"},                {"0.1", "0.1"},        "rank 0 on host n0 cannot read its terrain %1/dir.dem: not a regular file", false},
    {"OtherContents",         {"a", "b"},                  {"0.1", "0.1"},        "rank 1 on host n1 has a different terrain: %1/b.dem (SHA-256 3e23e8160039…) against rank 0's %1/a.dem (ca978112ca1b…)", false},
    {"OtherOption",           {"a", "a", "a"},             {"0.1", "0.1", "0.2"}, "rank 2 on host n2 was started with another --delta-time than rank 0", true},
    {"OptionBeforeFile",      {"a", "missing"},            {"0.1", "0.2"},        "rank 1 on host n1 was started with another --delta-time than rank 0", true},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Table, ClusterDifferences, ::testing::ValuesIn(differenceCases),
                         CaseName());
