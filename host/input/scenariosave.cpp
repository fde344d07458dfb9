// Saving the scene: the objects' slots read and their texts escaped into XML.
#include "input/scenariosave.h"

#include <QDateTime>
#include <QDir>
#include <QMap>
#include <QMetaObject>
#include <QSaveFile>
#include <QVector>

#include "base/report.h"
#include "input/menucatalog.h"
#include "sceneinterface.h"

namespace {

// Calls a slot by name on the calling thread, so the result is there when invokeMethod returns.
// The type text has to name the slot's return type as T: when the slot is missing or its type
// differs, nothing is called and the caller gets an empty value (0, null or an empty string).
template <typename T> T call(QObject* object, const char* slot, const char* type) {
    T value{};
    QMetaObject::invokeMethod(object, slot, Qt::DirectConnection,
                              QGenericReturnArgument(type, &value));
    return value;
}

// Turns <, >, & and the double quote into entities, which suits element text and double-quoted
// attributes alike.
QByteArray escaped(const QString& text) {
    return text.toHtmlEscaped().toUtf8();
}

// Writes the text as it is given, so callers escape it first.
void element(QByteArray* out, const QString& name, const QByteArray& text) {
    const QByteArray tag = name.toUtf8();
    *out += "    <" + tag + ">" + text + "</" + tag + ">\n";
}

} // namespace

QByteArray scenarioDocument(SceneInterface* scene, const MenuCatalog& catalog) {
    // The map sorts by identifier, whatever the order of the children; of two objects with the
    // same identifier, the later child replaces the earlier.
    QMap<QString, QObject*> objects;
    for (QObject* child : scene->getQObject()->children())
        if (child->inherits("ScenarioObject"))
            objects.insert(call<QString>(child, "getScenarioObjectID", "QString"), child);
    QByteArray out = "<?xml version=\"1.0\"?>\n<scenario>\n";
    for (auto it = catalog.infoEntries().begin(); it != catalog.infoEntries().end(); ++it)
        out += "  <" + it.key().toUtf8() + ">" + escaped(it.value()) + "</" + it.key().toUtf8() +
               ">\n";
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        QObject* object = it.value();
        // Stays empty when the slot gives no list; the defaults for scale and velocity then apply.
        QMap<QString, QString> fields;
        if (auto* list = call<QMap<QString, QString>*>(object, "getFieldValueList",
                                                       "QMap<QString,QString>*"))
            fields = *list;
        out += "  <object object_id=\"" + escaped(it.key()) + "\" object_type=\"" +
               escaped(catalog.objectType(it.key())) + "\">\n";
        const float x = call<float>(object, "getXTranslation", "float");
        const float y = call<float>(object, "getYTranslation", "float");
        const float z = call<float>(object, "getZTranslation", "float");
        // Nine significant digits bring a float back to exactly the same value: 0.1 is written as
        // 0.100000001.
        element(&out, "translation",
                QByteArray::number(x, 'g', 9) + ':' + QByteArray::number(y, 'g', 9) + ':' +
                    QByteArray::number(z, 'g', 9));
        element(&out, "scale", escaped(fields.value("scale", "1:1:1")));
        element(&out, "velocity", escaped(fields.value("velocity", "0:0:0")));
        // The identifier is already an attribute and the other three have their own elements, so
        // they are skipped here to avoid writing them twice.
        for (auto field = fields.begin(); field != fields.end(); ++field) {
            const QString& name = field.key();
            if (name == QLatin1String("object_id") || name == QLatin1String("translation") ||
                name == QLatin1String("scale") || name == QLatin1String("velocity"))
                continue;
            element(&out, name, escaped(field.value()));
        }
        out += "  </object>\n";
    }
    out += "</scenario>\n";
    return out;
}

bool saveScenario(SceneInterface* scene, const MenuCatalog& catalog, const QString& path,
                  QString* error) {
    const QByteArray document = scenarioDocument(scene, catalog);
    // QSaveFile writes to a temporary file that takes the real name only in commit(), so a failed
    // write leaves an earlier file at this path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() ||
        !file.commit()) {
        *error =
            QStringLiteral("cannot write the scenario to %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

bool ScenarioSaver::save() {
    const QString file =
        path.isEmpty() ? QDir(shotsDir).absoluteFilePath(
                             QStringLiteral("stagehost-scenario-%1.xml")
                                 .arg(QDateTime::currentDateTime().toString("yyyyMMdd-hhmmss-zzz")))
                       : path;
    QString error;
    if (!saveScenario(scene, catalog, file, &error)) {
        reportFailure(error);
        return false;
    }
    reportLines({QStringLiteral("scenario written to %1").arg(file)});
    return true;
}

// Without a given path nothing is written here. The result of this write alone sets failed();
// saves made earlier in the session do not.
void ScenarioSaver::sessionEnds() {
    if (!path.isEmpty())
        endFailed = !save();
}
