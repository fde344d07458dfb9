// DisPdu: one DIS datagram checked and, when it is an Entity State PDU, decoded.
#ifndef PDUPARSER_H
#define PDUPARSER_H

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// The reasons a datagram is refused whole, each counted on its own.
enum class DisRefusal {
    TooShort,          // shorter than a PDU header, or than an Entity State PDU
    LengthMismatch,    // the length field is not the datagram's size
    UnknownVersion,    // a protocol version other than 6 and 7
    WrongFamily,       // an Entity State PDU outside the entity information family
    ArticulationsPast, // the articulation parameters run past the end
    BytesLeftOver,     // bytes after the last articulation parameter
    NotFinite,         // a number that is infinite or not a number
    OffEarth,          // a position more than 1e8 m from the earth's centre
    UnknownAlgorithm,  // a dead-reckoning algorithm above 9
    NotOneEntity,      // an entity identifier with 0 or 65535 in it
    MarkingControl,    // a marking with control characters before its trailing NULs
    Count
};

// "too short", "length disagrees", ...: the reason's short name, for counts.
QString disRefusalName(DisRefusal reason);

// The entity kind.domain.country.category.subcategory.specific.extra.
struct DisEntityType {
    quint8 kind = 0;
    quint8 domain = 0;
    quint16 country = 0;
    quint8 category = 0;
    quint8 subcategory = 0;
    quint8 specific = 0;
    quint8 extra = 0;

    // The seven numbers, dotted.
    QString dotted() const;
};

// The fields of an Entity State PDU that a viewer uses (both versions lay them out alike).
struct DisEntityState {
    quint8 version = 0;
    quint8 exercise = 0;
    quint32 timestamp = 0;
    quint16 site = 0;
    quint16 application = 0;
    quint16 entity = 0;
    quint8 force = 0;
    int articulations = 0;
    DisEntityType type;
    float velocity[3] = {0, 0, 0};     // metres per second, earth-centred
    double location[3] = {0, 0, 0};    // metres, earth-centred, earth-fixed (WGS 84)
    float psi = 0, theta = 0, phi = 0; // radians, earth-centred frame to body
    quint32 appearance = 0;
    quint8 algorithm = 0;
    float acceleration[3] = {0, 0, 0};    // metres per second squared
    float angularVelocity[3] = {0, 0, 0}; // radians per second, body axes
    QByteArray marking;                   // at most 11 characters, trailing NULs cut
    quint32 capabilities = 0;

    // Appearance bit 23: the entity has left the exercise.
    bool deactivated() const { return appearance & (1u << 23); }
    // The key of the entity's identifier.
    quint64 key() const { return (quint64(site) << 32) | (quint64(application) << 16) | entity; }
};

// What a datagram was: refused, another type of PDU (counted and ignored), or an Entity
// State PDU.
struct DisDatagram {
    enum Kind { Refused, OtherType, EntityState };
    Kind kind = Refused;
    DisRefusal reason = DisRefusal::TooShort;
    QString detail;       // what was wrong, for the warning
    quint8 pduType = 0;   // when it was read far enough
    quint8 exercise = 0;  // when it was read far enough
    DisEntityState state; // kind EntityState only
};

// Bytes of an Entity State PDU without articulation parameters, and of one parameter.
const int disEntityStateSize = 144;
const int disArticulationSize = 16;
// Farthest a position may be from the earth's centre, in metres.
const double disMaxRadius = 1e8;

// Checks a whole datagram (one PDU) and decodes it. Never reads past size.
DisDatagram parseDisDatagram(const char* data, int size);
inline DisDatagram parseDisDatagram(const QByteArray& bytes) {
    return parseDisDatagram(bytes.constData(), bytes.size());
}

#endif
