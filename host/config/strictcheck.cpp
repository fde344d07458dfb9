// StrictCheck: the definition's skipped elements and ranges, the scenario's vectors and
// fields, read from the bytes the default check kept.
#include "config/strictcheck.h"

#include <QBuffer>
#include <QHash>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <cmath>
#include <initializer_list>

namespace {

// Both ends belong to the range. The zeros are also what checkRange stores for a min or max that
// is missing or not a number.
struct Range {
    double min = 0;
    double max = 0;
};

// A number as the scene reads one: the whole text, blanks around it, a sign, a decimal
// number, inf, infinity or nan; false for any other text (which the scene takes as 0).
bool sceneNumber(const QString& text, double* value) {
    // Lower case lets INF, NaN and 1E3 through the comparisons and the pattern below. On false,
    // value is left untouched, so callers set it to 0 beforehand to get the scene's reading.
    QString t = text.trimmed().toLower();
    double sign = 1;
    // Only one sign is taken off: "-5" goes on as "5", while "--5" goes on as "-5" and fails the
    // pattern, as does "- 5" with its blank.
    if (t.startsWith('+') || t.startsWith('-')) {
        sign = t.startsWith('-') ? -1 : 1;
        t = t.mid(1);
    }
    if (t == "inf" || t == "infinity") {
        *value = sign * INFINITY;
        return true;
    }
    if (t == "nan") {
        *value = NAN;
        return true;
    }
    // Digits are needed on at least one side of the point: "5.", ".5" and "1e-3" match; ".", "1e",
    // "0x10" and the empty text do not. Being static, the pattern is built once and kept between
    // calls.
    static const QRegularExpression decimal("^([0-9]+\\.?[0-9]*|\\.[0-9]+)(e[+-]?[0-9]+)?$");
    if (!decimal.match(t).hasMatch())
        return false;
    *value = sign * t.toLatin1().toDouble();
    return true;
}

// "warning: <message>": --check prints it as file:line:column: warning: message.
FileProblem warningAt(const QString& file, qint64 line, qint64 column, const QString& message) {
    return {file, line, column, QStringLiteral("warning: ") + message, FileProblem::Warning};
}

// Reads an element of the given text children; others are warned of as skipped. Returns
// the texts by name (the last of each, as the scene keeps).
QHash<QString, QString> readChildren(QXmlStreamReader& xml, const QString& shown,
                                     std::initializer_list<const char*> texts,
                                     FileProblems* problems) {
    // Copied before the loop, since xml.name() gives the child's name once the reader has moved
    // on.
    const QString parent = xml.name().toString();
    QHash<QString, QString> values;
    // Ends at the parent's end tag or at a reading error. Each pass must use up its child whole,
    // or the next call would step into that child instead of on to its sibling.
    while (xml.readNextStartElement()) {
        const QString name = xml.name().toString();
        bool known = false;
        for (const char* text : texts)
            known = known || name == QLatin1String(text);
        if (known) {
            // A repeated element overwrites the earlier text. An element nested inside raises a
            // reader error, which also ends the callers' loops.
            values[name] = xml.readElementText();
            continue;
        }
        *problems << warningAt(
            shown, xml.lineNumber(), xml.columnNumber(),
            QStringLiteral("unknown element \"%1\" in %2: the scene skips it").arg(name, parent));
        // Comes after the warning, which needs the reader's place and name at the unknown element.
        // Whatever lies inside is skipped with it, so one warning covers the whole subtree.
        xml.skipCurrentElement();
    }
    return values;
}

// A property's or factor's initial value within its range; min above max is a range of
// none.
void checkRange(const QHash<QString, QString>& values, const QString& what, qint64 line,
                qint64 column, const QString& shown, FileProblems* problems, Range* range) {
    // sceneNumber leaves these zeros for a missing or unreadable text: with only max "10" given,
    // the range is 0 to 10 and the initial value 0, which brings no warning.
    double initial = 0, min = 0, max = 0;
    sceneNumber(values.value("initial"), &initial);
    sceneNumber(values.value("min"), &min);
    sceneNumber(values.value("max"), &max);
    // Stored ahead of the checks, so the caller gets the range even when it is warned about.
    range->min = min;
    range->max = max;
    // With min 5 and max 1 no initial value could fit, so only this warning is given. A nan is not
    // caught here but by the negated test below, where its comparisons are false.
    if (min > max)
        *problems << warningAt(
            shown, line, column,
            QStringLiteral("%1 has min %2 above its max %3").arg(what).arg(min).arg(max));
    else if (!(initial >= min && initial <= max))
        *problems << warningAt(shown, line, column,
                               QStringLiteral("%1 has the initial value %2, outside its range "
                                              "from %3 to %4")
                                   .arg(what)
                                   .arg(initial)
                                   .arg(min)
                                   .arg(max));
}

// Reads the definition; the properties' ranges by type and property name.
FileProblems readDefinition(const QByteArray& bytes, const QString& shown,
                            QHash<QString, QHash<QString, Range>>* ranges) {
    FileProblems problems;
    // QBuffer wants a pointer to an array that is not const; the copy is declared first so that it
    // outlives the buffer and the reader.
    QByteArray copy = bytes;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly | QIODevice::Text);
    QXmlStreamReader xml(&device);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("scene"))
        return problems;
    while (xml.readNextStartElement()) {
        // Noted now because the env_factor check comes after its children are read, when the
        // reader stands further on.
        const qint64 line = xml.lineNumber(), column = xml.columnNumber();
        if (xml.name() == QLatin1String("scenario_object_type")) {
            QString type = QStringLiteral("unnamed");
            // Gathered here and filed under the type after the loop, so the name element may
            // follow the properties. Types without a name share the key "unnamed", and a repeated
            // type replaces the earlier one's whole set.
            QHash<QString, Range> properties;
            while (xml.readNextStartElement()) {
                const qint64 at = xml.lineNumber(), atColumn = xml.columnNumber();
                if (xml.name() == QLatin1String("name")) {
                    type = xml.readElementText();
                } else if (xml.name() == QLatin1String("property")) {
                    const QHash<QString, QString> values =
                        readChildren(xml, shown, {"name", "initial", "max", "min"}, &problems);
                    Range range;
                    checkRange(values, QStringLiteral("property \"%1\"").arg(values.value("name")),
                               at, atColumn, shown, &problems, &range);
                    properties[values.value("name")] = range;
                } else if (xml.name() == QLatin1String("command")) {
                    // Called for its warnings alone; the texts are not used.
                    readChildren(xml, shown, {"name", "type"}, &problems);
                } else {
                    problems << warningAt(
                        shown, at, atColumn,
                        QStringLiteral("unknown element \"%1\" in scenario_object_type: the "
                                       "scene skips it")
                            .arg(xml.name().toString()));
                    xml.skipCurrentElement();
                }
            }
            (*ranges)[type] = properties;
        } else if (xml.name() == QLatin1String("command")) {
            readChildren(xml, shown, {"name", "type"}, &problems);
        } else if (xml.name() == QLatin1String("env_factor")) {
            const QHash<QString, QString> values =
                readChildren(xml, shown, {"name", "initial", "max", "min"}, &problems);
            // checkRange needs somewhere to write, but no environment factor's range is kept:
            // scenarios are checked against properties only.
            Range range;
            checkRange(values, QStringLiteral("env_factor \"%1\"").arg(values.value("name")), line,
                       column, shown, &problems, &range);
        } else {
            // Moves past an element that holds text only. One with child elements raises a reader
            // error, which ends the loop with the warnings gathered so far.
            xml.readElementText();
        }
    }
    // A document the default check finds broken has its error from there; what came before
    // the error stands.
    return problems;
}

} // namespace

FileProblems strictDefinitionProblems(const QByteArray& definition, const QString& shown) {
    QHash<QString, QHash<QString, Range>> ranges;
    return readDefinition(definition, shown, &ranges);
}

FileProblems strictScenarioProblems(const QByteArray& scenario, const QString& shown,
                                    const QByteArray& definition) {
    QHash<QString, QHash<QString, Range>> ranges;
    // Run for the ranges only: the definition's warnings are dropped here, so the empty file name
    // is not shown.
    readDefinition(definition, QString(), &ranges);
    FileProblems problems;
    QByteArray copy = scenario;
    QBuffer device(&copy);
    device.open(QIODevice::ReadOnly);
    QXmlStreamReader xml(&device);
    if (!xml.readNextStartElement() || xml.name() != QLatin1String("scenario"))
        return problems;
    while (xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("object")) {
            xml.readElementText();
            continue;
        }
        // Attributes belong to the start tag just read, so both are taken before the loop moves on
        // to the fields.
        const QString id = xml.attributes().value(QLatin1String("object_id")).toString();
        const QString type = xml.attributes().value(QLatin1String("object_type")).toString();
        // A type the definition lacks gives an empty set: its vectors are still checked, its other
        // fields are not.
        const QHash<QString, Range> properties = ranges.value(type);
        while (xml.readNextStartElement()) {
            const QString name = xml.name().toString();
            const qint64 line = xml.lineNumber(), column = xml.columnNumber();
            const QString text = xml.readElementText();
            // Tested ahead of the properties, so a property with one of these names gets no range
            // check.
            if (name == "translation" || name == "scale" || name == "velocity") {
                // Empty parts are kept: "1::3" has three parts, the middle one not a number, while
                // "1:2" has two. The warning's ending differs between these cases.
                const QStringList parts = text.split(':');
                bool numbers = parts.size() == 3;
                // Only whether each part parses matters; the number itself is not used, and inf or
                // nan passes.
                double value = 0;
                for (const QString& part : parts)
                    numbers = numbers && sceneNumber(part, &value);
                if (!numbers)
                    problems << warningAt(
                        shown, line, column,
                        QStringLiteral("%1 \"%2\" of object \"%3\" is not three numbers x:y:z: "
                                       "%4")
                            .arg(name, text, id,
                                 parts.size() == 3
                                     ? QStringLiteral("a part that is not a number counts as 0")
                                     : QStringLiteral("the scene leaves it unchanged")));
            } else if (properties.contains(name)) {
                const Range range = properties.value(name);
                double value = 0;
                // For a range of 0 to 10, "10" passes and "10.5" is warned of. A nan fails both
                // comparisons and is warned of too, as is any number when min is above max. Text
                // that is not a number gets no warning here.
                if (sceneNumber(text, &value) && !(value >= range.min && value <= range.max))
                    problems << warningAt(shown, line, column,
                                          QStringLiteral("%1 %2 of object \"%3\" is outside the "
                                                         "range of its type's property, from %4 "
                                                         "to %5")
                                              .arg(name, text.trimmed(), id)
                                              .arg(range.min)
                                              .arg(range.max));
            }
        }
    }
    // In document order; if reading stopped at an error, these are the warnings from before it.
    return problems;
}
