// DisTypeMapping: the mapping file read and checked, and the lookup by prefix.
#include "dis/typemapping.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

#include "base/escape.h"
#include "config/jsondocument.h"
#include "regularfile.h"

namespace {
// Largest mapping file read, in bytes.
const qint64 maxMappingBytes = 16 * 1024 * 1024;
// Bits of each of the seven numbers, kind first.
const int fieldBits[7] = {8, 8, 16, 8, 8, 8, 8};
} // namespace

quint64 disTypeKey(const DisEntityType& type, int parts) {
    const quint64 values[7] = {type.kind,        type.domain,   type.country, type.category,
                               type.subcategory, type.specific, type.extra};
    quint64 key = 0;
    for (int i = 0; i < 7; ++i)
        key = (key << fieldBits[i]) | (i < parts ? values[i] : 0);
    return key;
}

// Returns before the members are touched on any failure, so rules from an earlier successful load
// stay in force.
bool DisTypeMapping::load(const QString& path, QString* error) {
    QFile file;
    QString reason;
    if (!regularfile::open(&file, path, {}, &reason)) {
        *error = QStringLiteral("cannot read DIS type mapping %1: %2").arg(path, reason);
        return false;
    }
    // Checked before readAll, so an oversized file is never brought into memory; exactly 16777216
    // bytes still passes.
    if (file.size() > maxMappingBytes) {
        *error = QStringLiteral("DIS type mapping %1: %2 bytes, more than %3")
                     .arg(path)
                     .arg(file.size())
                     .arg(maxMappingBytes);
        return false;
    }
    return parse(file.readAll(), path, error);
}

// Collects rules, tables and default in locals and assigns them only at the end, so a fault in the
// last rule leaves the mapping as it was.
bool DisTypeMapping::parse(const QByteArray& json, const QString& where, QString* error) {
    auto fail = [&](const QString& why) {
        *error = QStringLiteral("DIS type mapping %1: %2").arg(where, why);
        return false;
    };
    QJsonDocument document;
    if (!parseJsonDocument(QStringLiteral("DIS type mapping %1").arg(where), json,
                           QStringLiteral("mapping"), &document, error))
        return false;
    if (!document.isObject())
        return fail(QStringLiteral("the top level is not an object"));
    const QJsonObject top = document.object();
    // Unknown keys are refused so that a misspelt "types" is reported instead of giving a mapping
    // without rules.
    for (auto it = top.begin(); it != top.end(); ++it)
        if (it.key() != QLatin1String("types") && it.key() != QLatin1String("default"))
            return fail(
                QStringLiteral("unknown key \"%1\" (types, default)").arg(escapedText(it.key())));
    QVector<DisTypeRule> rules;
    QHash<quint64, int> lengths[8];
    DisTypeRule fallback;
    // The name must not be empty because hasDefault() recognises a default by its non-empty object
    // type.
    if (top.contains("default")) {
        if (!top.value("default").isString() || top.value("default").toString().isEmpty())
            return fail(QStringLiteral("\"default\" is not an object type's name"));
        fallback.objectType = top.value("default").toString();
    }
    // A missing "types" is allowed: toArray() then gives an empty list and only the default, if
    // there is one, applies.
    const QJsonValue types = top.value("types");
    if (!types.isUndefined() && !types.isArray())
        return fail(QStringLiteral("\"types\" is not a list"));
    const QJsonArray list = types.toArray();
    for (int n = 0; n < list.size(); ++n) {
        const QString rule = QStringLiteral("rule %1").arg(n + 1);
        if (!list[n].isObject())
            return fail(rule + QStringLiteral(" is not an object"));
        const QJsonObject entry = list[n].toObject();
        for (auto it = entry.begin(); it != entry.end(); ++it)
            if (it.key() != QLatin1String("dis") && it.key() != QLatin1String("object_type") &&
                it.key() != QLatin1String("scale"))
                return fail(QStringLiteral("%1: unknown key \"%2\" (dis, object_type, scale)")
                                .arg(rule, escapedText(it.key())));
        DisTypeRule made;
        made.prefix = entry.value("dis").toString();
        made.objectType = entry.value("object_type").toString();
        // toString() turns a number or a missing value into empty text, so the JSON type is tested
        // separately.
        if (!entry.value("dis").isString())
            return fail(rule + QStringLiteral(": \"dis\" is not a dotted text"));
        if (made.objectType.isEmpty())
            return fail(rule + QStringLiteral(": \"object_type\" is not an object type's name"));
        // Splitting always gives at least one part, and an empty part fails toUInt below. An
        // accepted rule thus has 1 to 7 parts, and table 0 stays empty.
        const QStringList parts = made.prefix.split('.');
        if (parts.size() > 7)
            return fail(QStringLiteral("%1: \"%2\" has more than seven numbers")
                            .arg(rule, escapedText(made.prefix)));
        quint64 values[7] = {0, 0, 0, 0, 0, 0, 0};
        for (int i = 0; i < parts.size(); ++i) {
            bool ok = false;
            const uint value = parts[i].toUInt(&ok);
            // The largest value the field's bits hold: 255 for 8 bits, 65535 for the 16 of
            // country.
            const uint limit = (1u << fieldBits[i]) - 1;
            if (!ok || parts[i].startsWith('+') || value > limit)
                return fail(QStringLiteral("%1: \"%2\": part %3 is not a whole number from 0 "
                                           "to %4")
                                .arg(rule, escapedText(made.prefix))
                                .arg(i + 1)
                                .arg(limit));
            values[i] = value;
        }
        if (entry.contains("scale")) {
            const QJsonArray scale = entry.value("scale").toArray();
            if (!entry.value("scale").isArray() || scale.size() != 3)
                return fail(rule + QStringLiteral(": \"scale\" is not a list of three numbers"));
            for (int i = 0; i < 3; ++i) {
                if (!scale[i].isDouble() || !std::isfinite(scale[i].toDouble()))
                    return fail(rule +
                                QStringLiteral(": \"scale\" is not a list of three numbers"));
                made.scale[i] = float(scale[i].toDouble());
            }
            made.hasScale = true;
        }
        // The range check above makes these narrowing casts lossless; parts not given stay 0.
        DisEntityType type;
        type.kind = quint8(values[0]);
        type.domain = quint8(values[1]);
        type.country = quint16(values[2]);
        type.category = quint8(values[3]);
        type.subcategory = quint8(values[4]);
        type.specific = quint8(values[5]);
        type.extra = quint8(values[6]);
        const quint64 key = disTypeKey(type, parts.size());
        // Duplicates are found by number, not by text: "1.3" and "1.03" clash, while "1" and "1.0"
        // lie in different tables and may both stand.
        if (lengths[parts.size()].contains(key))
            return fail(
                QStringLiteral("%1: \"%2\" is given twice").arg(rule, escapedText(made.prefix)));
        // The size before the append is the index this rule is about to get.
        lengths[parts.size()].insert(key, rules.size());
        rules << made;
    }
    // The tables hold indexes into ruleList, so list and tables must be replaced together.
    ruleList = rules;
    for (int i = 0; i < 8; ++i)
        byLength[i] = lengths[i];
    defaultRule = fallback;
    return true;
}

const DisTypeRule* DisTypeMapping::find(const DisEntityType& type) const {
    for (int parts = 7; parts >= 1; --parts) {
        if (byLength[parts].isEmpty())
            continue;
        const auto it = byLength[parts].constFind(disTypeKey(type, parts));
        if (it != byLength[parts].constEnd())
            return &ruleList[*it];
    }
    return hasDefault() ? &defaultRule : nullptr;
}
