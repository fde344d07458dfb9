// 3DS file bytes for tests: chunks, point and face arrays, meshes and whole files, written
// byte by byte so that a test can shape what no exporter writes.
#ifndef MODELBYTES_H
#define MODELBYTES_H

#include <QByteArray>
#include <QVector>
#include <array>
#include <cstring>
#include <lib3ds/chunk.h>

namespace modelbytes {

inline QByteArray word(quint16 value) {
    const char bytes[2] = {char(value & 0xff), char(value >> 8)};
    return QByteArray(bytes, 2);
}

inline QByteArray dword(quint32 value) {
    return word(quint16(value & 0xffff)) + word(quint16(value >> 16));
}

inline QByteArray real(float value) {
    quint32 bits;
    std::memcpy(&bits, &value, sizeof bits);
    return dword(bits);
}

inline QByteArray name(const char* text) {
    return QByteArray(text, int(std::strlen(text)) + 1);
}

// A chunk: its id, its length with the six bytes of its header, its body.
inline QByteArray chunk(quint16 id, const QByteArray& body) {
    return word(id) + dword(quint32(6 + body.size())) + body;
}

// A chunk header that announces length bytes, whatever follows.
inline QByteArray chunkHeader(quint16 id, quint32 length) {
    return word(id) + dword(length);
}

inline QByteArray pointArray(const QVector<std::array<float, 3>>& points) {
    QByteArray body = word(quint16(points.size()));
    for (const auto& p : points)
        body += real(p[0]) + real(p[1]) + real(p[2]);
    return chunk(LIB3DS_POINT_ARRAY, body);
}

// The usual three points of a triangle.
inline QByteArray trianglePoints() {
    return pointArray({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
}

inline QByteArray faceArray(const QVector<std::array<quint16, 3>>& faces,
                            const QByteArray& groups = {}) {
    QByteArray body = word(quint16(faces.size()));
    for (const auto& f : faces)
        body += word(f[0]) + word(f[1]) + word(f[2]) + word(0);
    return chunk(LIB3DS_FACE_ARRAY, body + groups);
}

inline QByteArray materialGroup(const QVector<quint16>& faces) {
    QByteArray body = name("paint") + word(quint16(faces.size()));
    for (quint16 f : faces)
        body += word(f);
    return chunk(LIB3DS_MSH_MAT_GROUP, body);
}

// A named object holding one mesh made of the given parts.
inline QByteArray meshObject(const QByteArray& parts, const char* objectName = "tri") {
    return chunk(LIB3DS_NAMED_OBJECT, name(objectName) + chunk(LIB3DS_N_TRI_OBJECT, parts));
}

// A whole 3DS file around the mesh data.
inline QByteArray modelFile(const QByteArray& meshData) {
    return chunk(LIB3DS_M3DMAGIC, chunk(LIB3DS_MDATA, meshData));
}

// One triangle over three points.
inline QByteArray triangleFile() {
    return modelFile(meshObject(trianglePoints() + faceArray({{0, 1, 2}})));
}

} // namespace modelbytes

#endif
