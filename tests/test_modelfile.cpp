// Tests of the 3DS file check and of lib3ds reading from memory, on byte fixtures made here.
#include <QByteArray>
#include <QFile>
#include <QVector>
#include <algorithm>
#include <array>
#include <cstring>
#include <gtest/gtest.h>
#include <lib3ds/chunk.h>
#include <lib3ds/file.h>
#include <lib3ds/mesh.h>
#include <lib3ds/node.h>
#include <memory>
#include <string>
#include <vector>

#include "modelbytes.h"
#include "modelfile.h"

namespace {

using namespace modelbytes;

// The triangle with a keyframer after it.
QByteArray animatedFile(const QByteArray& keyframer) {
    // The keyframer goes in beside the mesh data, as a second child of the main chunk. The mesh
    // part is good in itself, so a case built with this helper is accepted or refused for its
    // keyframer bytes alone.
    return chunk(LIB3DS_M3DMAGIC,
                 chunk(LIB3DS_MDATA, meshObject(trianglePoints() + faceArray({{0, 1, 2}}))) +
                     chunk(LIB3DS_KFDATA, keyframer));
}

// An object node: its header names it and its parent (0xffff: none); id < 0 leaves its id
// to lib3ds.
QByteArray objectNode(const char* nodeName, int id, quint16 parent, const QByteArray& more = {}) {
    // With an id below 0 the chunk is left out altogether, not written as some default. Three
    // nodes with id -1 and parents 0xffff, 0 and 1 thus form a chain only if they are numbered 0,
    // 1, 2 in file order.
    const QByteArray idChunk = id < 0 ? QByteArray() : chunk(LIB3DS_NODE_ID, word(quint16(id)));
    // The two zero words between the name and the parent keep the parent at its place in the
    // header. The extra chunks come after the header but inside the node's own chunk, so a track
    // passed there belongs to this node.
    return chunk(
        LIB3DS_OBJECT_NODE_TAG,
        idChunk + chunk(LIB3DS_NODE_HDR, name(nodeName) + word(0) + word(0) + word(parent)) + more);
}

// A track's header: flags, two unused words and the key count.
QByteArray trackHeader(quint32 keys) {
    // These are 2 + 4 + 4 + 4 = 14 bytes. The count is only a claim and is not compared here with
    // the keys that the caller appends, which lets a case announce 3 keys and supply 2.
    return word(0) + dword(0) + dword(0) + dword(keys);
}

// A key at frame 0 with the given flags, its flagged numbers and its value.
QByteArray key(quint16 flags, const QByteArray& value) {
    // Frame and flags take 6 bytes. A position key with flags 0 is 6 + 12 = 18 bytes long, one
    // with flags 0x1f is 6 + 20 + 12 = 38.
    QByteArray out = dword(0) + word(flags);
    // Each of the five low flag bits announces one more float before the value, so the length of a
    // key depends on its flags. Flags 1 add 4 bytes and 0x1f adds 20. A reader that takes keys to
    // have a fixed size would lose its place here.
    for (int bit = 0; bit < 5; ++bit)
        if (flags & (1 << bit))
            out += real(0.5f);
    // The value is appended as it is given: empty for a hide key, three floats for a position, a
    // name for a morph key. A bare string instead of name() leaves out the closing zero, which a
    // refused case depends on.
    return out + value;
}

// Three floats, 12 bytes. It serves for points, directions and key values alike.
QByteArray xyz(float x, float y, float z) {
    return real(x) + real(y) + real(z);
}

// Position keys at frames 0, 1, 2, ...
QByteArray keys(int count) {
    // Unlike key(), which writes frame 0 every time, this numbers the frames, and with flags 0
    // each key takes 4 + 2 + 12 = 18 bytes. The caller must put the matching count in the track
    // header.
    QByteArray out;
    for (int k = 0; k < count; ++k)
        out += dword(quint32(k)) + word(0) + xyz(float(k), 0, 0);
    // For a count of 2 the result is 36 bytes: frame 0 at x = 0, then frame 1 at x = 1.
    return out;
}

// Object nodes 0, 1, 2, ..., each the child of the one before.
QByteArray nodes(int count) {
    // The first node has parent 0xffff and is the top. For a count of 3 the parents are none, 0
    // and 1, so the nesting grows as deep as the list is long and a case at the bound tests depth
    // as well as number. The ids are 16 bits wide, which limits the useful count.
    QByteArray out;
    for (int k = 0; k < count; ++k)
        out += objectNode("tri", k, k == 0 ? 0xffff : quint16(k - 1));
    return out;
}

// Named objects o0, o1, ..., each a mesh of three points.
QByteArray objects(int count) {
    // The string made by std::to_string lives until the end of the whole statement, so the pointer
    // from c_str() is still good while meshObject() and the append run. Keeping that pointer in a
    // variable for a later statement would leave it dangling.
    QByteArray out;
    for (int k = 0; k < count; ++k)
        out += meshObject(trianglePoints(), ("o" + std::to_string(k)).c_str());
    return out;
}

// Materials m0, m1, ..., each with a diffuse colour.
QByteArray materials(int count) {
    // The names differ so that each entry is a material of its own. The colour bytes are given
    // with their length, 3, and so do not depend on a closing zero.
    QByteArray out;
    for (int k = 0; k < count; ++k)
        out += chunk(
            LIB3DS_MAT_ENTRY,
            chunk(LIB3DS_MAT_NAME, name(("m" + std::to_string(k)).c_str())) +
                chunk(LIB3DS_MAT_DIFFUSE, chunk(LIB3DS_COLOR_24, QByteArray("\x10\x20\x30", 3))));
    return out;
}

// A material whose diffuse colour holds the given chunks.
QByteArray materialFile(const QByteArray& colour) {
    // The given bytes end up three levels inside the mesh data's parent: material entry, diffuse
    // colour, then the chunk under test. The mesh that follows is good, so only the colour bytes
    // can make the file bad.
    return modelFile(chunk(LIB3DS_MAT_ENTRY, chunk(LIB3DS_MAT_NAME, name("paint")) +
                                                 chunk(LIB3DS_MAT_DIFFUSE, colour)) +
                     meshObject(trianglePoints() + faceArray({{0, 1, 2}})));
}

// A spotlight object whose projector chunk holds the given bytes.
QByteArray spotlight(const QByteArray& projector) {
    // Both light chunks begin with fixed fields before their children: 12 bytes of position for
    // the light, then 12 + 4 + 4 = 20 bytes for the spotlight. A walk that looked for a child
    // chunk right after either header would take these floats for one.
    return chunk(LIB3DS_NAMED_OBJECT,
                 name("lamp") +
                     chunk(LIB3DS_N_DIRECT_LIGHT,
                           xyz(0, 0, 0) + chunk(LIB3DS_DL_SPOTLIGHT,
                                                xyz(0, 0, -1) + real(30) + real(40) +
                                                    chunk(LIB3DS_DL_SPOT_PROJECTOR, projector)))) +
           meshObject(trianglePoints());
}

// The names of a box map's materials.
QByteArray boxMapNames(int count) {
    // Each name carries its closing zero, so "side0" takes 6 bytes and six names take 36. The
    // names follow one another without a count, and a reader finds the next one only by the zero
    // that ends the last.
    QByteArray out;
    for (int k = 0; k < count; ++k)
        out += name(("side" + std::to_string(k)).c_str());
    return out;
}

// A whole colour chunk: a 6-byte header and three bytes of colour, 9 bytes together. Cases put a
// faulty chunk before it to see that the fault is noticed although good data follows.
QByteArray colour24() {
    return chunk(LIB3DS_COLOR_24, QByteArray("\x10\x20\x30", 3));
}

// A model file converted by another tool, and the same file without its keyframer.
QByteArray fixture(const char* file) {
    // The path is joined at compile time from the source directory, so the test does not depend on
    // the directory it is started from.
    QFile in(QStringLiteral(STAGEVIEW_SOURCE_DIR "/tests/models/") + file);
    // An ASSERT cannot stand here, since it returns without a value and this function returns one.
    // After a failed open the result is empty, and empty data counts as valid in the table below,
    // so this expectation is what reports a lost fixture.
    EXPECT_TRUE(in.open(QIODevice::ReadOnly)) << file;
    return in.readAll();
}

// One row of the table that three tests share: the parameterised one, the refusal test and the
// test that lib3ds reads whole. A new row is therefore run through the check and through a real
// read.
struct CheckCase {
    // It becomes part of a test's name, so it must be unique in the table and consist of letters
    // and digits.
    const char* name;
    // A plain function pointer, to which a lambda without captures converts. The bytes are built
    // anew at each call and not when the table is initialised, so an expectation that fails in
    // fixture() does so within a running test.
    QByteArray (*bytes)();
    // The verdict expected of chunksValid(), which is not the same as being a model. Plain text
    // and empty data are marked true, because the check finds nothing in them to refuse, yet
    // read() returns null for them.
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
    {"EmptyPointArrayAfterTheFaces", [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}}) + pointArray({}))); }, false},
    {"ShorterPointArrayAfterTheFaces", [] { return modelFile(meshObject(pointArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}) + faceArray({{0, 1, 3}}) + trianglePoints())); }, false},
    {"FacesAfterAnEmptyPointArray", [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}}) + pointArray({}) + faceArray({{0, 1, 2}}))); }, false},
    {"LaterFacesWithinTheLastPoints", [] { return modelFile(meshObject(pointArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}) + faceArray({{0, 1, 3}}) + trianglePoints() + faceArray({{0, 1, 2}}))); }, true},
    {"LongerPointArrayAfterTheFaces", [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}}) + pointArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}))); }, true},
    {"PointsCutShort",             [] { return modelFile(meshObject(chunk(LIB3DS_POINT_ARRAY, word(3) + xyz(1, 2, 3) + xyz(4, 5, 6)) + faceArray({{0, 1, 1}}))); }, false},
    {"TexelsFit",                  [] { return modelFile(meshObject(trianglePoints() + chunk(LIB3DS_TEX_VERTS, word(3) + real(0) + real(0) + real(1) + real(0) + real(0) + real(1)) + faceArray({{0, 1, 2}}))); }, true},
    {"TexelsCutShort",             [] { return modelFile(meshObject(trianglePoints() + chunk(LIB3DS_TEX_VERTS, word(3) + real(0) + real(0) + real(1) + real(0)) + faceArray({{0, 1, 2}}))); }, false},
    {"PointFlagsCutShort",         [] { return modelFile(meshObject(trianglePoints() + chunk(LIB3DS_POINT_FLAG_ARRAY, word(3) + word(0) + word(0)) + faceArray({{0, 1, 2}}))); }, false},
    {"SmoothingGroups",            [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}, {2, 1, 0}}, chunk(LIB3DS_SMOOTH_GROUP, dword(1) + dword(2))))); }, true},
    {"SmoothingGroupsCutShort",    [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}, {2, 1, 0}}, chunk(LIB3DS_SMOOTH_GROUP, dword(1))))); }, false},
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
    {"RootPastTheFileEnd",         [] { return triangleFile().chopped(1); }, false},
    {"ChunkPastItsParent",         [] { return modelFile(chunk(LIB3DS_NAMED_OBJECT, name("tri") + chunkHeader(LIB3DS_N_TRI_OBJECT, 40)) + chunk(0x1234, QByteArray(40, '\0'))); }, false},
    {"MaterialColour",             [] { return materialFile(colour24()); }, true},
    {"ZeroLengthInAMaterial",      [] { return materialFile(chunkHeader(0x1234, 0) + colour24()); }, false},
    {"MaterialChunkPastItsParent", [] { return materialFile(chunkHeader(LIB3DS_COLOR_24, 20) + QByteArray(3, '\0')); }, false},
    {"FixedFieldsDoNotFit",        [] { return modelFile(chunk(LIB3DS_NAMED_OBJECT, name("cam") + chunk(LIB3DS_N_CAMERA, QByteArray(20, '\0')))); }, false},
    {"ChildAfterFixedFields",      [] { return modelFile(chunk(LIB3DS_NAMED_OBJECT, name("cam") + chunk(LIB3DS_N_CAMERA, QByteArray(32, '\0') + chunk(LIB3DS_CAM_RANGES, real(1) + real(9))))); }, true},
    {"ZeroLengthAfterFixedFields", [] { return modelFile(chunk(LIB3DS_NAMED_OBJECT, name("cam") + chunk(LIB3DS_N_CAMERA, QByteArray(32, '\0') + chunkHeader(0x1234, 0)))); }, false},
    {"NodeChainToTheTop",          [] { return animatedFile(objectNode("tri", 0, 0xffff) + objectNode("tri", 1, 0) + objectNode("tri", 2, 1)); }, true},
    {"NodesNumberedInOrder",       [] { return animatedFile(objectNode("tri", -1, 0xffff) + objectNode("tri", -1, 0) + objectNode("tri", -1, 1)); }, true},
    {"NodeItsOwnParent",           [] { return animatedFile(objectNode("tri", 0, 0xffff) + objectNode("tri", 5, 5)); }, false},
    {"FirstNodeWithoutHeader",     [] { return animatedFile(chunk(LIB3DS_OBJECT_NODE_TAG, QByteArray())); }, false},
    {"NodesInACycle",              [] { return animatedFile(objectNode("tri", 1, 3) + objectNode("tri", 2, 1) + objectNode("tri", 3, 2)); }, false},
    {"CycleThroughASharedId",      [] { return animatedFile(objectNode("tri", 1, 0xffff) + objectNode("tri", 2, 1) + objectNode("tri", 1, 2)); }, false},
    {"ZeroLengthInANode",          [] { return animatedFile(objectNode("tri", 0, 0xffff, chunkHeader(0x1234, 0))); }, false},
    {"NodeHeaderCutShort",         [] { return animatedFile(chunk(LIB3DS_OBJECT_NODE_TAG, chunk(LIB3DS_NODE_HDR, name("tri") + word(0)))); }, false},
    {"PositionKeys",               [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_POS_TRACK_TAG, trackHeader(2) + key(0, xyz(1, 2, 3)) + key(0x1f, xyz(4, 5, 6))))); }, true},
    {"KeysBeyondTheirChunk",       [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_POS_TRACK_TAG, trackHeader(0x7fffffff) + word(0) + word(0) + word(0)))); }, false},
    {"KeyCountOneTooMany",         [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_POS_TRACK_TAG, trackHeader(3) + key(0, xyz(1, 2, 3)) + key(0, xyz(4, 5, 6))))); }, false},
    {"KeyFlagsNeedMoreNumbers",    [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_ROT_TRACK_TAG, trackHeader(1) + dword(0) + word(0x1f) + real(1) + xyz(0, 0, 1)))); }, false},
    {"TrackHeaderCutShort",        [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_SCL_TRACK_TAG, word(0) + dword(0)))); }, false},
    {"KeysAtTheListBound",         [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_POS_TRACK_TAG, trackHeader(modelfile::maxListLength) + keys(modelfile::maxListLength)))); }, true},
    {"KeysPastTheListBound",       [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_POS_TRACK_TAG, trackHeader(modelfile::maxListLength + 1) + keys(modelfile::maxListLength + 1)))); }, false},
    {"NodesAtTheListBound",        [] { return animatedFile(nodes(modelfile::maxListLength)); }, true},
    {"NodesPastTheListBound",      [] { return animatedFile(nodes(modelfile::maxListLength + 1)); }, false},
    {"ObjectsAtTheListBound",      [] { return modelFile(objects(modelfile::maxListLength)); }, true},
    {"ObjectsPastTheListBound",    [] { return modelFile(objects(modelfile::maxListLength + 1)); }, false},
    {"MaterialsAtTheListBound",    [] { return modelFile(materials(modelfile::maxListLength) + meshObject(trianglePoints())); }, true},
    {"MaterialsPastTheListBound",  [] { return modelFile(materials(modelfile::maxListLength + 1) + meshObject(trianglePoints())); }, false},
    {"InstanceNameWithoutItsEnd",  [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_INSTANCE_NAME, QByteArray(70, 'n')))); }, false},
    {"InstanceName",               [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_INSTANCE_NAME, name("copy")))); }, true},
    {"MaterialNameWithoutItsEnd",  [] { return modelFile(chunk(LIB3DS_MAT_ENTRY, chunk(LIB3DS_MAT_NAME, QByteArray(70, 'm'))) + meshObject(trianglePoints())); }, false},
    {"MapNameWithoutItsEnd",       [] { return modelFile(chunk(LIB3DS_MAT_ENTRY, chunk(LIB3DS_MAT_NAME, name("paint")) + chunk(LIB3DS_MAT_TEXMAP, chunk(LIB3DS_MAT_MAPNAME, QByteArray(70, 'f')))) + meshObject(trianglePoints())); }, false},
    {"NegativeKeyCount",           [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_ROT_TRACK_TAG, trackHeader(0xffffffff)))); }, true},
    {"HideKeys",                   [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_HIDE_TRACK_TAG, trackHeader(2) + key(0, {}) + key(1, {})))); }, true},
    {"MorphKeyNames",              [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_MORPH_TRACK_TAG, trackHeader(1) + key(0, name("tri"))))); }, true},
    {"MorphKeyNameWithoutItsEnd",  [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_MORPH_TRACK_TAG, trackHeader(1) + key(0, "tri")))); }, false},
    {"KeyframerNameOf12",          [] { return animatedFile(chunk(LIB3DS_KFHDR, word(5) + name("twelve_chars") + dword(100)) + objectNode("tri", 0, 0xffff)); }, true},
    {"KeyframerNameOf13",          [] { return animatedFile(chunk(LIB3DS_KFHDR, word(5) + name("thirteen_char") + dword(100)) + objectNode("tri", 0, 0xffff)); }, false},
    {"MorphKeyNameOf10",           [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_MORPH_TRACK_TAG, trackHeader(1) + key(0, name("ten_chars_"))))); }, true},
    {"MorphKeyNameOf11",           [] { return animatedFile(objectNode("tri", 0, 0xffff, chunk(LIB3DS_MORPH_TRACK_TAG, trackHeader(1) + key(0, name("eleven_char"))))); }, false},
    {"BackgroundBitmap",           [] { return modelFile(chunk(LIB3DS_BIT_MAP, name(std::string(63, 'b').c_str())) + meshObject(trianglePoints())); }, true},
    {"BackgroundBitmapNameTooLong", [] { return modelFile(chunk(LIB3DS_BIT_MAP, name(std::string(64, 'b').c_str())) + meshObject(trianglePoints())); }, false},
    {"ViewCamera",                 [] { return modelFile(chunk(LIB3DS_DEFAULT_VIEW, chunk(LIB3DS_VIEW_CAMERA, name("cam"))) + meshObject(trianglePoints())); }, true},
    {"ViewCameraNameWithoutItsEnd", [] { return modelFile(chunk(LIB3DS_DEFAULT_VIEW, chunk(LIB3DS_VIEW_CAMERA, QByteArray(70, 'c'))) + meshObject(trianglePoints())); }, false},
    {"SpotlightProjector",         [] { return modelFile(spotlight(name("slide"))); }, true},
    {"SpotlightProjectorTooLong",  [] { return modelFile(spotlight(QByteArray(80, 's'))); }, false},
    {"BoxMap",                     [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}}, chunk(LIB3DS_MSH_BOXMAP, boxMapNames(6))))); }, true},
    {"BoxMapOfFiveNames",          [] { return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}}, chunk(LIB3DS_MSH_BOXMAP, boxMapNames(5) + QByteArray(64, 'm'))))); }, false},
    {"ConvertedModel",             [] { return fixture("shape.3ds"); }, true},
    {"ConvertedMeshOnlyModel",     [] { return fixture("shape-meshonly.3ds"); }, true},
};
// clang-format on

class ModelFileCheck : public ::testing::TestWithParam<CheckCase> {};

// Many rows come in pairs on both sides of a limit. Three points allow the indices 0 to 2, so a
// face {2, 2, 2} passes and {0, 1, 3} does not. A track with room for two keys of 18 bytes passes
// with a count of 2 and is refused with 3.
TEST_P(ModelFileCheck, RefusesWhatLib3dsWouldReadOutsideItsArraysOrForEver) {
    // Only the check runs here, without lib3ds, so a wrong verdict shows as a failed row before
    // the question of what lib3ds would do with the bytes.
    EXPECT_EQ(modelfile::chunksValid(GetParam().bytes()), GetParam().valid);
}

// The prefix makes this suite "Files/ModelFileCheck", which keeps it apart from the plain test
// below whose suite is called ModelFileCheck too.
INSTANTIATE_TEST_SUITE_P(Files, ModelFileCheck, ::testing::ValuesIn(checkCases),
                         [](const ::testing::TestParamInfo<CheckCase>& info) {
                             // Names the test after its row, for example
                             // Files/ModelFileCheck.…/Triangle, where the default would be the
                             // row's index and would shift whenever a row is inserted.
                             return std::string(info.param.name);
                         });

// A file the check refuses is not handed to lib3ds at all.
TEST(ModelFileRead, RefusesWhatTheCheckRefuses) {
    // All the rows run in one test, so the row's name in the message is the only sign of which one
    // failed.
    for (const CheckCase& c : checkCases) {
        // Rows marked valid are passed over because their result differs: a triangle yields a
        // file, while empty data yields null.
        if (!c.valid) {
            EXPECT_EQ(modelfile::read(c.bytes()), nullptr) << c.name;
        }
    }
}

// read() hands over a file that the caller must free. std::unique_ptr does not call its deleter
// for a null pointer, so a refused read can be stored in a File without a test first.
struct FileDeleter {
    void operator()(Lib3dsFile* file) const { lib3ds_file_free(file); }
};
using File = std::unique_ptr<Lib3dsFile, FileDeleter>;

// What the check passes, lib3ds reads whole: a read that failed half-way would leave
// lib3ds's chunk nesting deeper, and a few of them overflow it.
TEST(ModelFileCheck, Lib3dsReadsWholeWhatThePassedFilesHold) {
    // The refused rows take part as well. For them the expectation says that a refusal is not
    // reported as a failure of lib3ds.
    for (const CheckCase& c : checkCases) {
        // Starting from true means that read() has to clear the flag itself. If it returned early
        // and left the flag alone, the row would fail.
        bool lib3dsFailed = true;
        const File file(modelfile::read(c.bytes(), &lib3dsFailed));
        // The pointer is not tested, because null is the right answer for refused rows and also
        // for valid ones that hold no model. Only the flag tells these from a read that lib3ds
        // gave up.
        EXPECT_FALSE(lib3dsFailed) << c.name;
    }
}

// lib3ds reads the bytes themselves: the mesh, its points and its faces as written.
TEST(ModelFileRead, Lib3dsReadsTheBytesGiven) {
    // The second face starts at point 2, so a reader that sorted or rotated its indices would be
    // noticed. The material group lists only face 1, which leaves face 0 without a material.
    const File file(modelfile::read(modelFile(
        meshObject(trianglePoints() + faceArray({{0, 1, 2}, {2, 0, 1}}, materialGroup({1}))))));
    ASSERT_NE(file, nullptr);
    const Lib3dsMesh* mesh = file->meshes;
    ASSERT_NE(mesh, nullptr);
    // One object was written, so the list of meshes ends after the first.
    EXPECT_EQ(mesh->next, nullptr);
    EXPECT_STREQ(mesh->name, "tri");
    // An ASSERT, since the loop below indexes the array and must not run if it is shorter.
    ASSERT_EQ(mesh->points, 3u);
    // The triangle's coordinates count from 1 to 9 through the points: point 0 is (1, 2, 3) and
    // point 2, axis 1 is 3 * 2 + 1 + 1 = 8. Every number differs, so swapped axes or points cannot
    // go unnoticed.
    for (int p = 0; p < 3; ++p)
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(mesh->pointL[p].pos[axis], float(3 * p + axis + 1)) << p << "," << axis;
    ASSERT_EQ(mesh->faces, 2u);
    EXPECT_EQ(mesh->faceL[1].points[0], 2);
    EXPECT_EQ(mesh->faceL[1].points[1], 0);
    EXPECT_EQ(mesh->faceL[1].points[2], 1);
    // A face that no group lists keeps an empty material name, not a null pointer.
    EXPECT_STREQ(mesh->faceL[0].material, "");
    EXPECT_STREQ(mesh->faceL[1].material, "paint");
}

// A later point array that shrinks the mesh under its faces: lib3ds would compute the faces'
// normals from points it no longer holds, so the check refuses the file before lib3ds reads it.
TEST(ModelFileRead, RefusesFacesThatNameLostPoints) {
    // In the first file the face {0, 1, 3} is good against the four points before it, but the
    // later array leaves only the indices 0 to 2. In the second the later array leaves no point at
    // all. Comparing faces only with the points read so far would pass both.
    for (const QByteArray& bytes :
         {modelFile(meshObject(pointArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}) +
                               faceArray({{0, 1, 3}}) + trianglePoints())),
          modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}}) + pointArray({})))}) {
        EXPECT_FALSE(modelfile::chunksValid(bytes));
        EXPECT_EQ(modelfile::read(bytes), nullptr);
    }
}

// A mesh whose later arrays replace the earlier ones is read as lib3ds holds it at the end.
TEST(ModelFileRead, Lib3dsKeepsTheLastArraysOfAMesh) {
    // The first faces name point 3, which the second point array takes away, but a second face
    // array replaces them too. What counts is the last state, three points and the face {2, 1, 0},
    // and so the check must let this file pass.
    const File file(modelfile::read(modelFile(meshObject(
        pointArray({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}) +
        faceArray({{0, 1, 3}, {3, 2, 1}}) + trianglePoints() + faceArray({{2, 1, 0}})))));
    ASSERT_NE(file, nullptr);
    const Lib3dsMesh* mesh = file->meshes;
    ASSERT_NE(mesh, nullptr);
    ASSERT_EQ(mesh->points, 3u);
    // This is the last coordinate of the second point array. The third point of the first array
    // has z = 0, so the value tells which of the two was kept.
    EXPECT_EQ(mesh->pointL[2].pos[2], 9.0f);
    // The first face array held two faces, the second holds one.
    ASSERT_EQ(mesh->faces, 1u);
    EXPECT_EQ(mesh->faceL[0].points[0], 2);
    EXPECT_EQ(mesh->faceL[0].points[2], 0);
}

// Both inputs pass chunksValid(), as the table shows, so here read() must return null for a reason
// other than the check's verdict.
TEST(ModelFileRead, RefusesWhatLib3dsCannotRead) {
    EXPECT_EQ(modelfile::read(QByteArray()), nullptr);
    EXPECT_EQ(modelfile::read(QByteArray("just some text, no model at all")), nullptr);
}

// A valid keyframer reaches lib3ds: its nodes, linked as written.
TEST(ModelFileRead, Lib3dsBuildsTheNodesOfAKeyframer) {
    // A chain of three: node 0 at the top, node 1 under it, node 2 under node 1. The last carries
    // a track, so a node with more than its header is built as well.
    const File file(modelfile::read(animatedFile(
        objectNode("top", 0, 0xffff) + objectNode("tri", 1, 0) +
        objectNode("tri", 2, 1,
                   chunk(LIB3DS_POS_TRACK_TAG, trackHeader(1) + key(0, xyz(1, 2, 3)))))));
    ASSERT_NE(file, nullptr);
    const Lib3dsNode* top = file->nodes;
    ASSERT_NE(top, nullptr);
    EXPECT_STREQ(top->name, "top");
    // No sibling at the top: the other two nodes were hung below and not left beside the first.
    EXPECT_EQ(top->next, nullptr);
    // Each level is asserted before the next is followed, so a missing link ends the test and not
    // the process.
    ASSERT_NE(top->childs, nullptr);
    ASSERT_NE(top->childs->childs, nullptr);
    EXPECT_EQ(top->childs->childs->node_id, 2);
}

// A model of meshes only gets one object node per mesh, named after it.
TEST(ModelFileRead, MeshOnlyModelGetsANodePerMesh) {
    const File file(modelfile::read(fixture("shape-meshonly.3ds")));
    ASSERT_NE(file, nullptr);
    // Names are collected from both lists and compared as a whole, which catches a missing, a
    // doubled and a misnamed node alike.
    std::vector<std::string> meshes, nodes;
    for (const Lib3dsMesh* mesh = file->meshes; mesh; mesh = mesh->next)
        meshes.push_back(mesh->name);
    // Following next visits only the top level. The expectation below that no node has children
    // makes sure that none was left out of the count.
    for (const Lib3dsNode* node = file->nodes; node; node = node->next) {
        EXPECT_EQ(node->type, LIB3DS_OBJECT_NODE);
        EXPECT_EQ(node->childs, nullptr);
        nodes.push_back(node->name);
    }
    ASSERT_EQ(meshes.size(), 2u);
    // Only the meshes are sorted. The nodes are compared in the order in which they were found, so
    // their order is tested too.
    std::sort(meshes.begin(), meshes.end());
    EXPECT_EQ(nodes, meshes) << "lib3ds keeps top-level nodes sorted by name";

    // The same shape with its keyframer. Its first node bears a name other than that of the first
    // per-mesh node, so read() did not put nodes of its own in place of the file's.
    const File animated(modelfile::read(fixture("shape.3ds")));
    ASSERT_NE(animated, nullptr);
    ASSERT_NE(animated->nodes, nullptr);
    EXPECT_STRNE(animated->nodes->name, nodes[0].c_str()) << "a model's own nodes are kept";
}

// The box of the placed points is lib3ds's own wherever lib3ds gets it right: for a model that
// reaches the positive side of every axis. On the negative side lib3ds's maximum stays at the
// smallest positive float.
TEST(ModelFileBox, IsLib3dsBoxForAModelReachingThePositiveSide) {
    for (const char* name : {"shape.3ds", "shape-meshonly.3ds"}) {
        const File file(modelfile::read(fixture(name)));
        ASSERT_NE(file, nullptr) << name;
        // Works out the node matrices for frame 0, which place the meshes. It comes before both
        // boxes are taken, so that they describe the same placement.
        lib3ds_file_eval(file.get(), 0);
        Lib3dsVector lo, hi, lib3dsLo, lib3dsHi;
        ASSERT_TRUE(modelfile::nodeBox(file.get(), lo, hi)) << name;
        // The three switches stand for meshes, cameras and lights. Only meshes are counted, since
        // a camera or a light would widen lib3ds's box beyond the points.
        lib3ds_file_bounding_box_of_nodes(file.get(), LIB3DS_TRUE, LIB3DS_FALSE, LIB3DS_FALSE,
                                          lib3dsLo, lib3dsHi);
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_FLOAT_EQ(lo[axis], lib3dsLo[axis]) << name << " axis " << axis;
            EXPECT_FLOAT_EQ(hi[axis], lib3dsHi[axis]) << name << " axis " << axis;
        }
        // Fixed numbers besides the comparison: two boxes that were wrong in the same way would
        // still agree with each other, but not with these.
        EXPECT_FLOAT_EQ(lo[0], -3) << name;
        EXPECT_FLOAT_EQ(hi[2], 1.5f) << name;
    }

    // A mesh wholly on the negative side, where lib3ds's box cannot serve as the measure, so the
    // expected corners are written out. The file has no keyframer and gets its node from read(),
    // without which nothing would be placed.
    const File low(modelfile::read(modelFile(meshObject(
        pointArray({{-1, -2, -3}, {-4, -5, -6}, {-2, -2, -2}}) + faceArray({{0, 1, 2}})))));
    ASSERT_NE(low, nullptr);
    lib3ds_file_eval(low.get(), 0);
    Lib3dsVector lo, hi;
    ASSERT_TRUE(modelfile::nodeBox(low.get(), lo, hi));
    // Lib3dsVector is a plain array, and comparing two of them directly would compare addresses.
    // The copies are compared by value and printed when they differ.
    EXPECT_EQ(std::vector<float>(lo, lo + 3), std::vector<float>({-4, -5, -6}));
    // The upper corner is taken axis by axis and need not be one of the points: x = -1 comes from
    // the first point and z = -2 from the third.
    EXPECT_EQ(std::vector<float>(hi, hi + 3), std::vector<float>({-1, -2, -2}));
}

TEST(ModelFileBox, NoBoxWithoutPlacedPoints) {
    // The mesh data chunk is there but empty, so the read succeeds and yields a file without
    // meshes or nodes.
    const File file(modelfile::read(chunk(LIB3DS_M3DMAGIC, chunk(LIB3DS_MDATA, {}))));
    ASSERT_NE(file, nullptr);
    Lib3dsVector lo, hi;
    // lo and hi are not set before the call and not looked at after it. A caller may use them only
    // when the result is true.
    EXPECT_FALSE(modelfile::nodeBox(file.get(), lo, hi));
}

// Every length of a converted file, cut there, neither crashes nor hangs: the cut file is
// refused, since its first chunk reaches past its end. With the first chunk's length made to
// fit, the check looks inside: whatever it lets pass, lib3ds reads.
TEST(ModelFileRead, EveryTruncationIsRefusedOrRead) {
    for (const char* name : {"shape.3ds", "shape-meshonly.3ds"}) {
        const QByteArray whole = fixture(name);
        // Guards the loop and the limits after it: with an empty fixture the loop would not run at
        // all.
        ASSERT_GT(whole.size(), 500) << name;
        int readWhole = 0;
        // Stops one byte short of the whole, which is a good file and would not be refused.
        for (int length = 0; length < whole.size(); ++length) {
            const QByteArray cut = whole.left(length);
            EXPECT_EQ(modelfile::read(cut), nullptr) << name << " cut at " << length;
            // The first chunk's header takes 6 bytes, 2 for the id and 4 for the length. A shorter
            // cut has no complete length to overwrite.
            if (length < 6)
                continue;
            const QByteArray fitted = dword(quint32(length));
            QByteArray refitted = cut;
            // Overwrites bytes 2 to 5 in place, so the size stays the same. A cut at 100 then says
            // that it is 100 bytes long, and the refusal can no longer come from the first chunk's
            // length.
            refitted.replace(2, 4, fitted);
            const File file(modelfile::read(refitted));
            if (file)
                ++readWhole;
        }
        // Such a cut leaves whole chunks behind it, which makes a shorter but well-formed file. If
        // none were read, the check would be refusing too much.
        EXPECT_GT(readWhole, 0) << name << ": some cut between top-level chunks reads";
        // A cut within a chunk leaves that chunk reaching past its parent. For a file of 1000
        // bytes fewer than 100 cuts may be read.
        EXPECT_LT(readWhole, whole.size() / 10) << name << ": most cuts are refused";
    }
}

// Every byte of a converted file set to 0 and to 0xff in turn: the file is refused or read,
// and nothing crashes or hangs.
TEST(ModelFileRead, EveryDamagedByteIsRefusedOrRead) {
    const QByteArray whole = fixture("shape.3ds");
    int refused = 0;
    for (int at = 0; at < whole.size(); ++at)
        for (char value : {'\0', '\xff'}) {
            // A fresh copy each time, so that only one byte is ever wrong and the damage does not
            // add up.
            QByteArray damaged = whole;
            damaged[at] = value;
            // Stored in a File so that whatever is read is freed at once, as the loop makes two
            // reads for each byte of the fixture.
            const File file(modelfile::read(damaged));
            if (!file)
                ++refused;
        }
    // Modest on purpose of the loop itself: reaching this line is the main result. Some refusals
    // are certain, for example when 0xff in byte 5, the highest of the first length, makes the
    // chunk far longer than the file.
    EXPECT_GT(refused, 0);
}

// lib3ds keeps its chunk nesting across reads, and each read it fails leaves it deeper, until
// it overflows. Data that is no model is refused before lib3ds sees it, however often.
TEST(ModelFileRead, AnyNumberOfRefusalsInOneProcess) {
    // Two kinds of refusal take turns: text long enough to hold a chunk header, and a single byte
    // that is too short for one.
    for (int i = 0; i < 500; ++i) {
        ASSERT_EQ(modelfile::read(QByteArray("just some text, no model at all")), nullptr) << i;
        ASSERT_EQ(modelfile::read(QByteArray(1, 'x')), nullptr) << i;
    }
    // Names longer than lib3ds's buffers, refused by the check; each read lib3ds failed would
    // leave its nesting deeper.
    const QByteArray longNames = animatedFile(
        chunk(LIB3DS_KFHDR, word(5) + name("thirteen_char") + dword(100)) +
        objectNode("tri", 0, 0xffff,
                   chunk(LIB3DS_MORPH_TRACK_TAG, trackHeader(1) + key(0, name("eleven_char")))));
    // One chunk layout, refused again and again. Either of its two names is too long by itself, as
    // the table's cases of 13 and 11 characters show.
    for (int i = 0; i < 500; ++i)
        ASSERT_EQ(modelfile::read(longNames), nullptr) << i;
    // The proof of the refusals above: had they left lib3ds's nesting deeper, this good file would
    // be the read to suffer for it.
    const File file(modelfile::read(triangleFile()));
    EXPECT_NE(file, nullptr);
}

// Calls the callbacks directly, in a fixed sequence in which each step starts from the position
// the last one left. Moving a step changes the numbers expected after it.
TEST(ModelFileMemoryIo, SeeksTellsAndReadsZerosPastTheEnd) {
    const QByteArray data("abcdef");
    // The reader keeps a pointer to the data, which must therefore outlive it. The second field is
    // the position, here the start.
    modelfile::MemoryIo io{&data, 0};
    char buffer[8];
    EXPECT_EQ(modelfile::MemoryIo::read(&io, buffer, 4), 4u);
    EXPECT_EQ(QByteArray(buffer, 4), "abcd");
    EXPECT_EQ(modelfile::MemoryIo::tell(&io), 4);

    // Filled with x so that the zeros expected below must have been written by the read and cannot
    // be left over in the buffer.
    std::memset(buffer, 'x', sizeof buffer);
    // Five bytes are asked for and two are left. The result counts the real bytes only, and the
    // other three are filled with zeros, so a caller that ignores the count does not work on stale
    // memory.
    EXPECT_EQ(modelfile::MemoryIo::read(&io, buffer, 5), 2u);
    // The length is given because the literal holds zeros, at the first of which a QByteArray made
    // without a length would end.
    EXPECT_EQ(QByteArray(buffer, 5), QByteArray("ef\0\0\0", 5));
    // The position moves by the two bytes that were there, to 6, and not by the five asked for.
    EXPECT_EQ(modelfile::MemoryIo::tell(&io), 6);

    // Counted from the end: 6 - 3 = 3.
    EXPECT_EQ(modelfile::MemoryIo::seek(&io, -3, LIB3DS_SEEK_END), 0);
    EXPECT_EQ(modelfile::MemoryIo::tell(&io), 3);
    EXPECT_EQ(modelfile::MemoryIo::seek(&io, 1, LIB3DS_SEEK_CUR), 0);
    EXPECT_EQ(modelfile::MemoryIo::tell(&io), 4);
    // From 4 this would lead to -1. The seek reports failure and must not move the position even
    // in part.
    EXPECT_EQ(modelfile::MemoryIo::seek(&io, -5, LIB3DS_SEEK_CUR), -1) << "before the start";
    EXPECT_EQ(modelfile::MemoryIo::tell(&io), 4) << "a failed seek stays";
    // Beyond the end, unlike before the start, is allowed: position 10 in 6 bytes of data.
    EXPECT_EQ(modelfile::MemoryIo::seek(&io, 10, LIB3DS_SEEK_SET), 0);
    std::memset(buffer, 'x', sizeof buffer);
    // Nothing is left at position 10, so the count is 0 and the whole request is zeros. The number
    // of bytes left must not be taken as 6 - 10 = -4.
    EXPECT_EQ(modelfile::MemoryIo::read(&io, buffer, 3), 0u);
    EXPECT_EQ(QByteArray(buffer, 3), QByteArray(3, '\0'));
    // A read without real bytes leaves the position where it was.
    EXPECT_EQ(modelfile::MemoryIo::tell(&io), 10);

    EXPECT_EQ(modelfile::MemoryIo::write(&io, "z", 1), 0u) << "nothing is written";
    // Neither the short reads, the failed seek nor the rejected write counts as an error.
    EXPECT_FALSE(modelfile::MemoryIo::error(&io));
    EXPECT_EQ(data, "abcdef");
}

} // namespace
