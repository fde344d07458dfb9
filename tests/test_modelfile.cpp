// Tests of the 3DS file check and of lib3ds reading from memory, on byte fixtures made here.
#include <QByteArray>
#include <QVector>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <lib3ds/chunk.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <memory>
#include <string>

#include "modelfile.h"

namespace {

QByteArray word(quint16 value) {
    const char bytes[2] = {char(value & 0xff), char(value >> 8)};
    return QByteArray(bytes, 2);
}

QByteArray dword(quint32 value) {
    return word(quint16(value & 0xffff)) + word(quint16(value >> 16));
}

QByteArray real(float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return dword(bits);
}

QByteArray name(const char* text) {
    return QByteArray(text, int(std::strlen(text)) + 1);
}

// A chunk: its id, its length with the six bytes of its header, its body.
QByteArray chunk(quint16 id, const QByteArray& body) {
    return word(id) + dword(quint32(6 + body.size())) + body;
}

// A chunk header that announces length bytes, whatever follows.
QByteArray chunkHeader(quint16 id, quint32 length) {
    return word(id) + dword(length);
}

QByteArray pointArray(const QVector<std::array<float, 3>>& points) {
    QByteArray body = word(quint16(points.size()));
    for (const auto& p : points)
        body += real(p[0]) + real(p[1]) + real(p[2]);
    return chunk(LIB3DS_POINT_ARRAY, body);
}

// The usual three points of a triangle.
QByteArray trianglePoints() {
    return pointArray({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
}

QByteArray faceArray(const QVector<std::array<quint16, 3>>& faces, const QByteArray& groups = {}) {
    QByteArray body = word(quint16(faces.size()));
    for (const auto& f : faces)
        body += word(f[0]) + word(f[1]) + word(f[2]) + word(0);
    return chunk(LIB3DS_FACE_ARRAY, body + groups);
}

QByteArray materialGroup(const QVector<quint16>& faces) {
    QByteArray body = name("paint") + word(quint16(faces.size()));
    for (quint16 f : faces)
        body += word(f);
    return chunk(LIB3DS_MSH_MAT_GROUP, body);
}

// A named object holding one mesh made of the given parts.
QByteArray meshObject(const QByteArray& parts, const char* objectName = "tri") {
    return chunk(LIB3DS_NAMED_OBJECT, name(objectName) + chunk(LIB3DS_N_TRI_OBJECT, parts));
}

// A whole 3DS file around the mesh data.
QByteArray modelFile(const QByteArray& meshData) {
    return chunk(LIB3DS_M3DMAGIC, chunk(LIB3DS_MDATA, meshData));
}

// One triangle over three points.
QByteArray triangleFile() {
    return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}})));
}

struct CheckCase {
    const char* name;
    QByteArray (*bytes)();
    bool valid;
};

// clang-format off
const CheckCase checkCases[] = {
    {"Triangle",                   [] { return triangleFile(); }, true},
    {"LastPointNamed",             [] { return modelFile(meshObject(trianglePoints() + faceArray({{2, 2, 2}}))); }, true},
    {"FaceIndexAtThePointCount",   [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 3}}))); }, false},
    {"FaceIndexFarBeyond",         [] { return modelFile(meshObject(trianglePoints() + faceArray({{40000, 1, 2}}))); }, false},
    {"SecondFaceBad",              [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}, {0, 5, 1}}))); }, false},
    {"FacesBeforeThePoints",       [] { return modelFile(meshObject(faceArray({{0, 1, 2}}) + trianglePoints())); }, false},
    {"MaterialGroupInside",        [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}, {2, 1, 0}}, materialGroup({1, 0})))); }, true},
    {"MaterialGroupAtTheFaceCount", [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}, {2, 1, 0}}, materialGroup({0, 2})))); }, false},
    {"MaterialGroupCutShort",      [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}}, chunkHeader(LIB3DS_MSH_MAT_GROUP, 20) + name("paint") + word(3) + word(0)))); }, false},
    {"FacesCutShort",              [] { return modelFile(meshObject(trianglePoints() + chunkHeader(LIB3DS_FACE_ARRAY, 30) + word(2) + word(0) + word(1))); }, false},
    {"PointCountMissing",          [] { return modelFile(meshObject(chunkHeader(LIB3DS_POINT_ARRAY, 6))); }, false},
    {"ZeroLengthChunk",            [] { return modelFile(chunkHeader(0x1234, 0) + meshObject(trianglePoints())); }, false},
    {"ChunkShorterThanItsHeader",  [] { return modelFile(chunkHeader(0x1234, 5) + word(0) + meshObject(trianglePoints())); }, false},
    {"ZeroLengthInAMesh",          [] { return modelFile(meshObject(chunkHeader(0x4111, 0) + trianglePoints())); }, false},
    {"UnknownChunksAreSkipped",    [] { return modelFile(chunk(0x1234, QByteArray(40, '\xff')) + meshObject(trianglePoints() + faceArray({{0, 1, 2}}))); }, true},
    {"NameWithoutItsEnd",          [] { return modelFile(chunk(LIB3DS_NAMED_OBJECT, QByteArray(70, 'n'))); }, false},
    {"LongestName",                [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}}), std::string(63, 'n').c_str())); }, true},
    {"ZeroIdEndsTheWalk",          [] { return modelFile(word(0) + dword(0) + meshObject(trianglePoints() + faceArray({{0, 1, 9}}))); }, true},
    {"MeshDataAtTheTop",           [] { return chunk(LIB3DS_MDATA, meshObject(trianglePoints() + faceArray({{0, 1, 9}}))); }, false},
    {"MaterialLibraryFile",        [] { return chunk(LIB3DS_MLIBMAGIC, chunk(LIB3DS_MDATA, meshObject(trianglePoints() + faceArray({{0, 9, 1}})))); }, false},
    {"ProjectFile",                [] { return chunk(LIB3DS_CMAGIC, chunk(LIB3DS_MDATA, meshObject(trianglePoints() + faceArray({{9, 0, 1}})))); }, false},
    {"UnknownTopChunk",            [] { return chunk(0x1234, chunk(LIB3DS_MDATA, meshObject(trianglePoints() + faceArray({{0, 1, 9}})))); }, true},
    {"NotAModel",                  [] { return QByteArray("just some text, no model at all"); }, true},
    {"Empty",                      [] { return QByteArray(); }, true},
};
// clang-format on

class ModelFileCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(ModelFileCheck, RefusesWhatLib3dsWouldReadOutsideItsArraysOrForEver) {
    EXPECT_EQ(modelfile::chunksValid(GetParam().bytes()), GetParam().valid);
}

INSTANTIATE_TEST_SUITE_P(Files, ModelFileCheck, ::testing::ValuesIn(checkCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                             return std::string(info.param.name);
                         });

// A file the check refuses is not handed to lib3ds at all.
TEST(ModelFileRead, RefusesWhatTheCheckRefuses) {
    for (const CheckCase& c : checkCases) {
        if (!c.valid) {
            EXPECT_EQ(modelfile::read(c.bytes()), nullptr) << c.name;
        }
    }
}

struct FileDeleter {
    void operator()(Lib3dsFile* file) const { lib3ds_file_free(file); }
};
using File = std::unique_ptr<Lib3dsFile, FileDeleter>;

// lib3ds reads the bytes themselves: the mesh, its points and its faces as written.
TEST(ModelFileRead, Lib3dsReadsTheBytesGiven) {
    const File file(modelfile::read(modelFile(
        meshObject(trianglePoints() + faceArray({{0, 1, 2}, {2, 0, 1}}, materialGroup({1}))))));
    ASSERT_NE(file, nullptr);
    const Lib3dsMesh* mesh = file->meshes;
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->next, nullptr);
    EXPECT_STREQ(mesh->name, "tri");
    ASSERT_EQ(mesh->points, 3u);
    for (int p = 0; p < 3; ++p)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(mesh->pointL[p].pos[axis], float(3 * p + axis + 1)) << p << "," << axis;
    ASSERT_EQ(mesh->faces, 2u);
    EXPECT_EQ(mesh->faceL[1].points[0], 2);
    EXPECT_EQ(mesh->faceL[1].points[1], 0);
    EXPECT_EQ(mesh->faceL[1].points[2], 1);
    EXPECT_STREQ(mesh->faceL[0].material, "");
    EXPECT_STREQ(mesh->faceL[1].material, "paint");
}

// The check walks the chunks as written; a later point array that shrinks the mesh is only
// seen once lib3ds has read it, and the file is refused then.
TEST(ModelFileRead, RefusesFacesThatNameLostPoints) {
    const QByteArray bytes =
        modelFile(meshObject(pointArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}) +
                             faceArray({{0, 1, 3}}) + trianglePoints()));
    ASSERT_TRUE(modelfile::chunksValid(bytes));
    EXPECT_EQ(modelfile::read(bytes), nullptr);
}

TEST(ModelFileRead, RefusesWhatLib3dsCannotRead) {
    EXPECT_EQ(modelfile::read(QByteArray()), nullptr);
    EXPECT_EQ(modelfile::read(QByteArray("just some text, no model at all")), nullptr);
}

TEST(ModelFileMemoryIo, SeeksTellsAndReadsZerosPastTheEnd) {
    const QByteArray data("abcdef");
    modelfile::MemoryIo io{&data, 0};
    char buffer[8];
    EXPECT_EQ(modelfile::MemoryIo::read(&io, buffer, 4), 4u);
    EXPECT_EQ(QByteArray(buffer, 4), "abcd");
    EXPECT_EQ(modelfile::MemoryIo::tell(&io), 4);

    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(modelfile::MemoryIo::read(&io, buffer, 5), 2u);
    EXPECT_EQ(QByteArray(buffer, 5), QByteArray("ef\0\0\0", 5));
    EXPECT_EQ(modelfile::MemoryIo::tell(&io), 6);

    EXPECT_EQ(modelfile::MemoryIo::seek(&io, -3, LIB3DS_SEEK_END), 0);
    EXPECT_EQ(modelfile::MemoryIo::tell(&io), 3);
    EXPECT_EQ(modelfile::MemoryIo::seek(&io, 1, LIB3DS_SEEK_CUR), 0);
    EXPECT_EQ(modelfile::MemoryIo::tell(&io), 4);
    EXPECT_EQ(modelfile::MemoryIo::seek(&io, -5, LIB3DS_SEEK_CUR), -1) << "before the start";
    EXPECT_EQ(modelfile::MemoryIo::tell(&io), 4) << "a failed seek stays";
    EXPECT_EQ(modelfile::MemoryIo::seek(&io, 10, LIB3DS_SEEK_SET), 0);
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(modelfile::MemoryIo::read(&io, buffer, 3), 0u);
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray(3, '\0'));
    EXPECT_EQ(modelfile::MemoryIo::tell(&io), 10);

    EXPECT_EQ(modelfile::MemoryIo::write(&io, "z", 1), 0u) << "nothing is written";
    EXPECT_FALSE(modelfile::MemoryIo::error(&io));
    EXPECT_EQ(data, "abcdef");
}

} // namespace
