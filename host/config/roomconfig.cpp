// RoomConfig: reading a room's options from JSON and writing them back.
#include "config/roomconfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QVector>
#include <algorithm>

#include "config/jsondocument.h"
#include "regularfile.h"

namespace {

// Counts the insertions, deletions and substitutions that turn a into b, keeping one row of the
// usual table: after pass i, row[j] is the cost of turning the first i characters of a into the
// first j of b. Turning "sise" into "size" costs 1.
int editDistance(const QString& a, const QString& b) {
    QVector<int> row(b.size() + 1);
    for (int j = 0; j <= b.size(); ++j)
        row[j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            // Kept before the next line overwrites it, because it is the diagonal of the following
            // column. In the minimum, row[j] is still the previous pass's value while row[j - 1]
            // already belongs to this pass.
            const int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1])});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// A value of the file as the command line would write it.
bool valueText(const QJsonValue& value, QString* text) {
    // Strings and numbers are the accepted kinds. A boolean, null, array or object gives false and
    // leaves *text as it was.
    if (value.isString()) {
        *text = value.toString();
        return true;
    }
    if (value.isDouble()) {
        *text = QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
        return true;
    }
    return false;
}

} // namespace

QString nearestName(const QString& name, const QStringList& names) {
    // The limit starts one above the edits allowed, because the comparison below is strict: a name
    // of 6 letters gets max(2, 2) + 1 = 3, so 2 edits still match; one of 12 letters allows 4.
    QString best;
    // More edits than about a third of the name is another word, not a typing slip.
    int bestDistance = std::max(2, int(name.size()) / 3) + 1;
    for (const QString& candidate : names) {
        // A name cut short is meant too (--scen for --scenario).
        const int distance =
            candidate.startsWith(name) && name.size() >= 3 ? 1 : editDistance(name, candidate);
        // On a tie the earlier candidate stays, so the order of names decides between equally near
        // ones.
        if (distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return best;
}

bool readRoomConfig(const QString& path, const QList<ConfigOption>& known,
                    const QSet<QString>& given, QStringList* arguments, QString* error) {
    QFile file;
    QString reason;
    if (!regularfile::open(&file, path, QIODevice::ReadOnly, &reason)) {
        *error = QStringLiteral("cannot open config %1: %2").arg(path, reason);
        return false;
    }
    // Checked before readAll, so that an oversized file is refused without being held in memory. A
    // file of exactly maxConfigSize bytes passes.
    if (file.size() > maxConfigSize) {
        *error = QStringLiteral("%1: larger than %2 bytes").arg(path).arg(maxConfigSize);
        return false;
    }
    const QByteArray text = file.readAll();
    QJsonDocument document;
    if (!parseJsonDocument(path, text, QStringLiteral("config"), &document, error))
        return false;
    if (!document.isObject()) {
        *error = QStringLiteral("%1: the config needs to be a JSON object of options by their "
                                "long names")
                     .arg(path);
        return false;
    }
    const QDir folder = QFileInfo(path).absoluteDir();
    QStringList names;
    for (const ConfigOption& option : known)
        names << option.name;
    // Gathered apart from *arguments and appended after the loop, so that a bad key halfway
    // through leaves the caller's list unchanged.
    QStringList read;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        auto fail = [&](const QString& where, const QString& why) {
            *error = QStringLiteral("%1: %2: %3").arg(path, where, why);
            return false;
        };
        const auto found = std::find_if(known.begin(), known.end(),
                                        [&](const ConfigOption& o) { return o.name == key; });
        if (found == known.end()) {
            const QString nearest = nearestName(key, names);
            return fail(key, QStringLiteral("not an option of the command line%1")
                                 .arg(nearest.isEmpty()
                                          ? QString()
                                          : QStringLiteral("; did you mean \"%1\"?").arg(nearest)));
        }
        const ConfigOption& option = *found;
        if (!option.takesValue) {
            // The type is checked before given is consulted, so a wrong value is reported even
            // where the command line overrides the switch. False adds no argument, the same as
            // leaving the key out.
            if (!it.value().isBool())
                return fail(key, QStringLiteral("needs true or false"));
            if (it.value().toBool() && !given.contains(key))
                read << "--" + key;
            continue;
        }
        // Pairs each value with the place a message names: the key itself for a single value,
        // "key[1]" for the second element of an array. An empty array adds no arguments.
        QList<QPair<QString, QJsonValue>> values;
        if (it.value().isArray()) {
            if (!option.repeatable)
                return fail(key, QStringLiteral("needs one string or number, not an array"));
            const QJsonArray array = it.value().toArray();
            for (int i = 0; i < array.size(); ++i)
                values.append({QStringLiteral("%1[%2]").arg(key).arg(i), array[i]});
        } else {
            values.append({key, it.value()});
        }
        if (given.contains(key))
            continue;
        for (const auto& value : qAsConst(values)) {
            QString text;
            if (!valueText(value.second, &text))
                return fail(value.first, option.repeatable && value.first == key
                                             ? QStringLiteral("needs a string or a number, or "
                                                              "an array of them")
                                             : QStringLiteral("needs a string or a number"));
            // A stage given by name stays a name; a path is relative to the config.
            const bool isPath = option.path || (key == "stage" && text.contains('/'));
            // "-" and the empty string pass through unchanged; made absolute, an empty one would
            // turn into the config's folder. With the config in /rooms/cave, "../media/a.png"
            // becomes "/rooms/media/a.png", and an absolute path keeps its place.
            if (isPath && text != "-" && !text.isEmpty())
                text = QDir::cleanPath(folder.absoluteFilePath(text));
            read << "--" + key << text;
        }
    }
    *arguments << read;
    return true;
}

// A repeatable option becomes an array even with one value; for the others the last value given
// wins. An option that takes a value but has none is left out. Numbers are written as strings,
// which valueText accepts when the file is read back.
QByteArray writeRoomConfig(const QList<ConfigValue>& values) {
    QJsonObject object;
    for (const ConfigValue& value : values) {
        if (!value.option.takesValue)
            object.insert(value.option.name, true);
        else if (value.option.repeatable)
            object.insert(value.option.name, QJsonArray::fromStringList(value.values));
        else if (!value.values.isEmpty())
            object.insert(value.option.name, value.values.last());
    }
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}
