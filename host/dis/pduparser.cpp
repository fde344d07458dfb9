// DisPdu: the header's checks and the Entity State PDU's fields, read big-endian.
#include "dis/pduparser.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

namespace {

const int headerSize = 12;
const quint8 entityStateType = 1;
const quint8 entityInformationFamily = 1;

// Reads through a byte pointer, so the field may lie at any address, aligned or not.
quint16 u16(const char* p) {
    return qFromBigEndian<quint16>(reinterpret_cast<const uchar*>(p));
}
quint32 u32(const char* p) {
    return qFromBigEndian<quint32>(reinterpret_cast<const uchar*>(p));
}
float f32(const char* p) {
    const quint32 bits = u32(p);
    float value;
    // The swapped bits are copied into the float, because reading an integer through a float
    // pointer would be undefined behaviour.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
double f64(const char* p) {
    const quint64 bits = qFromBigEndian<quint64>(reinterpret_cast<const uchar*>(p));
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Works on its own copy of the datagram, so whatever was parsed before the refusal, such as the
// exercise or the entity's identifier, goes back to the caller with the reason.
DisDatagram refused(DisDatagram datagram, DisRefusal reason, const QString& detail) {
    datagram.kind = DisDatagram::Refused;
    datagram.reason = reason;
    datagram.detail = detail;
    return datagram;
}

void readTriple(const char* p, float* out) {
    for (int i = 0; i < 3; ++i)
        out[i] = f32(p + 4 * i);
}

bool finite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

QString disRefusalName(DisRefusal reason) {
    switch (reason) {
    case DisRefusal::TooShort:
        return QStringLiteral("too short");
    case DisRefusal::LengthMismatch:
        return QStringLiteral("length disagrees");
    case DisRefusal::UnknownVersion:
        return QStringLiteral("unknown version");
    case DisRefusal::WrongFamily:
        return QStringLiteral("wrong family");
    case DisRefusal::ArticulationsPast:
        return QStringLiteral("articulations past the end");
    case DisRefusal::BytesLeftOver:
        return QStringLiteral("bytes left over");
    case DisRefusal::NotFinite:
        return QStringLiteral("not finite");
    case DisRefusal::OffEarth:
        return QStringLiteral("off the earth");
    case DisRefusal::UnknownAlgorithm:
        return QStringLiteral("unknown dead reckoning");
    case DisRefusal::NotOneEntity:
        return QStringLiteral("not one entity");
    case DisRefusal::MarkingControl:
        return QStringLiteral("marking control characters");
    // Count is the number of reasons, not a reason. Naming it here instead of using a default lets
    // the compiler warn when a new reason has no name.
    case DisRefusal::Count:
        break;
    }
    return QStringLiteral("?");
}

QString DisEntityType::dotted() const {
    return QStringLiteral("%1.%2.%3.%4.%5.%6.%7")
        .arg(kind)
        .arg(domain)
        .arg(country)
        .arg(category)
        .arg(subcategory)
        .arg(specific)
        .arg(extra);
}

// The checks run from the outside in: header, length, type, family, fixed part, articulations,
// then the values. Each size check comes before the reads that depend on it, and the first failure
// decides the reason, so reordering them changes which refusal is counted.
DisDatagram parseDisDatagram(const char* data, int size) {
    DisDatagram out;
    if (size < headerSize)
        return refused(
            out, DisRefusal::TooShort,
            QStringLiteral("%1 bytes, less than a PDU header's %2").arg(size).arg(headerSize));
    const quint8 version = quint8(data[0]);
    out.exercise = quint8(data[1]);
    out.pduType = quint8(data[2]);
    const quint8 family = quint8(data[3]);
    if (version != 6 && version != 7)
        return refused(out, DisRefusal::UnknownVersion,
                       QStringLiteral("protocol version %1, not 6 or 7").arg(version));
    // The length must match the datagram exactly, so padding after the PDU or a second PDU behind
    // it is refused too. From here on size stands for both.
    const int length = u16(data + 8);
    if (length != size)
        return refused(out, DisRefusal::LengthMismatch,
                       QStringLiteral("the length field says %1 bytes, the datagram has %2")
                           .arg(length)
                           .arg(size));
    // Other PDU types leave after the version and length checks alone; their family and body are
    // not looked at, and they do not count as refused.
    if (out.pduType != entityStateType) {
        out.kind = DisDatagram::OtherType;
        return out;
    }
    if (family != entityInformationFamily)
        return refused(
            out, DisRefusal::WrongFamily,
            QStringLiteral("an Entity State PDU in protocol family %1, not 1").arg(family));
    // The fixed offsets below, up to the capabilities at 140, are read without further checks and
    // rely on this one.
    if (size < disEntityStateSize)
        return refused(out, DisRefusal::TooShort,
                       QStringLiteral("%1 bytes, less than an Entity State PDU's %2")
                           .arg(size)
                           .arg(disEntityStateSize));
    DisEntityState& s = out.state;
    s.version = version;
    s.exercise = out.exercise;
    s.timestamp = u32(data + 4);
    s.site = u16(data + 12);
    s.application = u16(data + 14);
    s.entity = u16(data + 16);
    s.force = quint8(data[18]);
    s.articulations = quint8(data[19]);
    // The count is a single byte, so at most 255 parameters are added. Together the two
    // comparisons accept one size only: a PDU announcing two parameters must end right after the
    // second. The parameters themselves are not read.
    const int needed = disEntityStateSize + s.articulations * disArticulationSize;
    if (needed > size)
        return refused(out, DisRefusal::ArticulationsPast,
                       QStringLiteral("%1 articulation parameters need %2 bytes, the PDU has %3")
                           .arg(s.articulations)
                           .arg(needed)
                           .arg(size));
    if (needed < size)
        return refused(out, DisRefusal::BytesLeftOver,
                       QStringLiteral("%1 bytes after %2 articulation parameters")
                           .arg(size - needed)
                           .arg(s.articulations));
    const quint16 ids[3] = {s.site, s.application, s.entity};
    // Zero or all ones in any of the three parts is refused, so 1:0:5 fails as well as 1:2:65535.
    for (quint16 id : ids)
        if (id == 0 || id == 0xffff)
            return refused(out, DisRefusal::NotOneEntity,
                           QStringLiteral("entity identifier %1:%2:%3 names no single entity")
                               .arg(s.site)
                               .arg(s.application)
                               .arg(s.entity));
    const char* t = data + 20;
    s.type.kind = quint8(t[0]);
    s.type.domain = quint8(t[1]);
    s.type.country = u16(t + 2);
    s.type.category = quint8(t[4]);
    s.type.subcategory = quint8(t[5]);
    s.type.specific = quint8(t[6]);
    s.type.extra = quint8(t[7]);
    readTriple(data + 36, s.velocity);
    for (int i = 0; i < 3; ++i)
        s.location[i] = f64(data + 48 + 8 * i);
    s.psi = f32(data + 72);
    s.theta = f32(data + 76);
    s.phi = f32(data + 80);
    s.appearance = u32(data + 84);
    // The 15 bytes between the algorithm and the acceleration at 104 are skipped.
    s.algorithm = quint8(data[88]);
    readTriple(data + 104, s.acceleration);
    readTriple(data + 116, s.angularVelocity);
    const float angles[3] = {s.psi, s.theta, s.phi};
    // Must come before the radius check: a NaN location gives a NaN radius, which compares false
    // with the limit and would pass.
    if (!std::isfinite(s.location[0]) || !std::isfinite(s.location[1]) ||
        !std::isfinite(s.location[2]))
        return refused(out, DisRefusal::NotFinite, QStringLiteral("the location is not finite"));
    if (!finite(s.velocity, 3) || !finite(angles, 3) || !finite(s.acceleration, 3) ||
        !finite(s.angularVelocity, 3))
        return refused(out, DisRefusal::NotFinite,
                       QStringLiteral("the velocity, orientation or dead-reckoning parameters "
                                      "are not finite"));
    // Finite but huge coordinates can overflow to infinity when squared; infinity exceeds the
    // limit, so they are refused as off the earth.
    const double radius = std::sqrt(s.location[0] * s.location[0] + s.location[1] * s.location[1] +
                                    s.location[2] * s.location[2]);
    if (radius > disMaxRadius)
        return refused(
            out, DisRefusal::OffEarth,
            QStringLiteral("a position %1 m from the earth's centre").arg(radius, 0, 'g', 6));
    // Algorithms 0 to 9 are accepted; the byte is unsigned, so only the upper bound needs a check.
    if (s.algorithm > 9)
        return refused(out, DisRefusal::UnknownAlgorithm,
                       QStringLiteral("dead-reckoning algorithm %1").arg(s.algorithm));
    // The marking: a character set byte, then 11 characters; trailing NULs are padding.
    const char* m = data + 129;
    // Counts back from the end: "M1" followed by nine NULs leaves 2, and a marking of NULs alone
    // leaves 0 and becomes empty. A NUL with text after it stays inside the counted part and is
    // refused below as control character 0.
    int used = 11;
    while (used > 0 && m[used - 1] == '\0')
        --used;
    for (int i = 0; i < used; ++i) {
        // Taken as unsigned, because where char is signed a byte such as 0xE9 would be negative
        // and fall below 0x20. Bytes from 0x80 up are accepted.
        const uchar c = uchar(m[i]);
        if (c < 0x20 || c == 0x7f)
            return refused(out, DisRefusal::MarkingControl,
                           QStringLiteral("the marking holds the control character %1 at %2")
                               .arg(int(c))
                               .arg(i));
    }
    // Copies the characters, so the state does not point into the caller's buffer.
    s.marking = QByteArray(m, used);
    s.capabilities = u32(data + 140);
    // Set only once every check has passed; each earlier exit sets a kind of its own.
    out.kind = DisDatagram::EntityState;
    return out;
}
