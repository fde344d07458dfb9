// Texts of scenario documents: the field names shared by every object.
#include "scenariotext.h"

#include <QVector>

namespace scenariotext {

const QString& objectIdKey() {
    static const QString key = QStringLiteral("object_id");
    return key;
}

QString fieldName(const QStringRef& name, VectorField* vector) {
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
