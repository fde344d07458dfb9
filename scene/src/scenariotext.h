// Texts of scenario documents: vector texts split and read as numbers, shared field names.
#ifndef SCENARIOTEXT_H
#define SCENARIOTEXT_H

#include <QMap>
#include <QString>
#include <QVector>

#include "floatrange.h"
#include "numberform.h"
#include "qtcompat.h"

namespace scenariotext {

// The common plain form [-]digits[.digits] with at most 15 digits in all: both the digits and
// the power of ten are exact doubles, so one division gives the correctly rounded value that
// the general conversion gives too. Anything else is left to the general conversion.
inline bool plainDecimal(const qtcompat::TextView& text, double* value) {
    const QChar* c = text.constData();
    const QChar* const end = c + text.size();
    const bool negative = c != end && *c == QLatin1Char('-');
    if (negative)
        ++c;
    double mantissa = 0;
    int digits = 0, decimals = 0;
    bool point = false;
    for (; c != end; ++c) {
        const ushort u = c->unicode();
        if (u >= '0' && u <= '9') {
            if (++digits > 15)
                return false;
            mantissa = mantissa * 10 + (u - '0');
            decimals += point ? 1 : 0;
        } else if (u == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    if (digits == 0 || (point && decimals == 0))
        return false;
    static const double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    const double magnitude = mantissa / powers[decimals];
    *value = negative ? -magnitude : magnitude;
    return true;
}

// One part of a vector text, read by the one number conversion (numberform) and narrowed to
// float; anything that is not a number gives 0. The plain form takes the short way.
inline float toVectorPart(const qtcompat::TextView& text) {
    double value = 0;
    if (!plainDecimal(text, &value))
        value = numberform::toDouble(text.constData(), text.size());
    return narrowToFloat(value);
}

// Splits a vector text at ":" when it has exactly three parts, empty parts included, in one
// walk over the text.
inline bool splitThree(const QString& text, qtcompat::TextView* parts) {
    const QChar* const begin = text.constData();
    const QChar* const end = begin + text.size();
    int colons[2];
    int found = 0;
    for (const QChar* c = begin; c != end; ++c) {
        if (*c == QLatin1Char(':')) {
            if (found == 2)
                return false;
            colons[found++] = int(c - begin);
        }
    }
    if (found != 2)
        return false;
    parts[0] = qtcompat::textView(text, 0, colons[0]);
    parts[1] = qtcompat::textView(text, colons[0] + 1, colons[1] - colons[0] - 1);
    parts[2] = qtcompat::textView(text, colons[1] + 1, text.size() - colons[1] - 1);
    return true;
}

// The key of the field that holds an object's identifier, one text for every object.
inline const QString& objectIdKey() {
    static const QString key = QStringLiteral("object_id");
    return key;
}

// Sets the fields of one object: (*fields)[key] := value. Readings set an object's fields
// again and again under the keys that fieldName and objectIdKey share, so the few fields an
// object has are walked once, when the setter is made, and an entry whose key shares key's
// very text is then found among them without a walk or a comparison of texts. Any other key
// takes the map's own insert, which finds or adds it.
class FieldSetter {
  public:
    explicit FieldSetter(QMap<QString, QString>* fields) : fields(fields) {
        if (fields->size() > most)
            return;
        for (auto it = fields->begin(); it != fields->end(); ++it, ++count) {
            texts[count] = it.key().constData();
            places[count] = it;
        }
    }
    void set(const QString& key, const QString& value) {
        const QChar* const text = key.constData();
        for (int k = 0; k < count; ++k)
            if (texts[k] == text) {
                places[k].value() = value;
                return;
            }
        const auto place = fields->insert(key, value);
        // An insert leaves the other entries where they are: the new one joins them.
        if (count < most && fields->size() <= most) {
            texts[count] = place.key().constData();
            places[count++] = place;
        }
    }

  private:
    static const int most = 8;
    QMap<QString, QString>* fields;
    const QChar* texts[most];
    QMap<QString, QString>::iterator places[most];
    int count = 0;
};

// The vector elements, first in the names that fieldName knows.
enum VectorField { TRANSLATION = 0, SCALE = 1, VELOCITY = 2, NO_VECTOR = 3 };

// The field name as a text, and which vector it names. Names that object after object carry
// share one text, so that a large scenario does not allocate a key for each field of each
// object; the first 32 names are kept, per thread, as scenes may be read in several. Inline,
// like the helpers above, as the reader asks for every field of every object.
inline QString fieldName(const qtcompat::TextView& name, VectorField* vector) {
    thread_local QVector<QString> known = {QStringLiteral("translation"), QStringLiteral("scale"),
                                           QStringLiteral("velocity")};
    const int kept = 32;
    for (int k = 0; k < known.size(); ++k) {
        // Length and first character first: most names differ there.
        const QString& candidate = known.at(k);
        if (name.size() == candidate.size() && !name.isEmpty() && name.at(0) == candidate.at(0) &&
            name == candidate) {
            *vector = k < NO_VECTOR ? VectorField(k) : NO_VECTOR;
            return candidate;
        }
    }
    *vector = NO_VECTOR;
    const QString made = name.toString();
    if (known.size() < kept)
        known.append(made);
    return made;
}

} // namespace scenariotext

#endif
