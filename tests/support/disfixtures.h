// DIS test fixtures: an Entity State PDU as open-dis encodes it, writers of its big-endian
// fields, entity types and states, and earth-centred points by GeographicLib.
#ifndef DISFIXTURES_H
#define DISFIXTURES_H

#include <GeographicLib/Geocentric.hpp>
#include <QByteArray>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "dis/pduparser.h"

namespace disfixtures {

const double degree = M_PI / 180;

// An Entity State PDU of version 6 as open-dis encodes it: entity 1:2:3, type
// 1.1.225.1.0.0.0, at 54.3 N 10.1 E on the ellipsoid, heading 30, marking "PB-1".
inline QByteArray openDisPdu() {
    return QByteArray::fromHex(
        "0601010100000000009000000001000200030000010100e10100000000000000000000000000000000"
        "00000000000000414c048bb2f829024123f67ffb255cf44153ab7322951e5e402cca15bf07a107c032"
        "fca000000000010000000000000000000000000000000000000000000000000000000000000000000000"
        "000000000150422d310000000000000000000000");
}

inline void put16(QByteArray* b, int at, quint16 v) {
    qToBigEndian(v, reinterpret_cast<uchar*>(b->data() + at));
}
inline void put32(QByteArray* b, int at, quint32 v) {
    qToBigEndian(v, reinterpret_cast<uchar*>(b->data() + at));
}
inline void putFloat(QByteArray* b, int at, float v) {
    quint32 bits;
    std::memcpy(&bits, &v, 4);
    put32(b, at, bits);
}
inline void putDouble(QByteArray* b, int at, double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    qToBigEndian(bits, reinterpret_cast<uchar*>(b->data() + at));
}

// Sets a PDU's length field to its size.
inline void setLength(QByteArray* b) {
    put16(b, 8, quint16(b->size()));
}

inline DisEntityType typeOf(std::initializer_list<int> numbers) {
    const std::vector<int> n(numbers);
    DisEntityType t;
    t.kind = quint8(n[0]);
    t.domain = quint8(n[1]);
    t.country = quint16(n[2]);
    t.category = quint8(n[3]);
    t.subcategory = quint8(n[4]);
    t.specific = quint8(n[5]);
    t.extra = quint8(n[6]);
    return t;
}

// An Entity State PDU of version 7, exercise 1, holding the state's fields.
inline QByteArray pduOf(const DisEntityState& s) {
    QByteArray b(disEntityStateSize, '\0');
    b[0] = 7;
    b[1] = 1;
    b[2] = 1; // Entity State
    b[3] = 1; // entity information
    setLength(&b);
    put16(&b, 12, s.site);
    put16(&b, 14, s.application);
    put16(&b, 16, s.entity);
    b[18] = char(s.force);
    b[20] = char(s.type.kind);
    b[21] = char(s.type.domain);
    put16(&b, 22, s.type.country);
    b[24] = char(s.type.category);
    b[25] = char(s.type.subcategory);
    b[26] = char(s.type.specific);
    b[27] = char(s.type.extra);
    for (int i = 0; i < 3; ++i) {
        putFloat(&b, 36 + 4 * i, s.velocity[i]);
        putDouble(&b, 48 + 8 * i, s.location[i]);
        putFloat(&b, 104 + 4 * i, s.acceleration[i]);
        putFloat(&b, 116 + 4 * i, s.angularVelocity[i]);
    }
    putFloat(&b, 72, s.psi);
    putFloat(&b, 76, s.theta);
    putFloat(&b, 80, s.phi);
    put32(&b, 84, s.appearance);
    b[88] = char(s.algorithm);
    b[128] = 1;
    std::memcpy(b.data() + 129, s.marking.constData(), size_t(std::min(11, int(s.marking.size()))));
    return b;
}

inline void ecefOf(double lat, double lon, double h, double out[3]) {
    GeographicLib::Geocentric::WGS84().Forward(lat, lon, h, out[0], out[1], out[2]);
}

// An entity at 0 N 0 E heading east, level: body x = earth y, body y = -z (south), body
// z = -x (down).
inline DisEntityState eastbound(quint8 algorithm) {
    DisEntityState s;
    s.site = s.application = s.entity = 1;
    s.algorithm = algorithm;
    ecefOf(0, 0, 0, s.location);
    s.psi = float(90 * degree);
    s.theta = 0;
    s.phi = float(-90 * degree);
    return s;
}

} // namespace disfixtures

#endif
