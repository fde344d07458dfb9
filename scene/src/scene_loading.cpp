// Scene: reading the scene definition and scenario documents.
#include "scene.h"

#include <QFile>
#include <cmath>
#include <cstdio>
#include <limits>

#include "logging.h"
#include "precondition.h"
#include "scenarioobject.h"
#include "scenedefinitionreader.h"

namespace {

// One part of a vector text: a decimal number with a point whatever the locale, narrowed to
// float; anything that is not a number gives 0. Values beyond float's range become infinite
// explicitly instead of through an out-of-range conversion.
float toVectorPart(const QString& text) {
    bool ok = false;
    const double value = text.toDouble(&ok);
    if (!ok)
        return 0.0f;
    const double largest = std::numeric_limits<float>::max();
    if (value > largest)
        return std::numeric_limits<float>::infinity();
    if (value < -largest)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

} // namespace

void Scene::readSceneDefinition() {
    QFile file(QStringLiteral("scene/") + getName() + QStringLiteral(".scn"));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "ERROR: cannot open scene definition file\n");
        return;
    }
    SceneDefinitionReader reader(&sceneDefinition);
    SCENE_DEBUG() << "read scene definition";
    if (!reader.read(&file))
        std::fprintf(stderr, "ERROR: cannot read scene definition file\n");
}

bool Scene::readScene(QIODevice* device) {
    xml_reader.setDevice(device);
    if (xml_reader.readNextStartElement()) {
        if (xml_reader.name() != QLatin1String("scenario")) {
            xml_reader.raiseError(QObject::tr("The file is not an Scenario file."));
        } else {
            readScenario();

            const QString terrainName = scenarioInfoList.value(QStringLiteral("terrain"));
            if (!terrainName.isEmpty()) {
                SCENE_DEBUG() << "load terrain: " << terrainName;
                terrain.load(terrainName.toLocal8Bit().constData());
            }

            // The dump walks every object; with the debug output off it is skipped whole.
            if (sceneLog().isDebugEnabled()) {
                for (auto it = scenarioObjectList.constBegin(); it != scenarioObjectList.constEnd();
                     ++it) {
                    SCENE_DEBUG() << "\nscenarioObject:" << it.key();
                    const QMap<QString, QString>& fields = *it.value()->getFieldValueList();
                    for (auto field = fields.constBegin(); field != fields.constEnd(); ++field)
                        SCENE_DEBUG() << field.key() << ":" << field.value();
                }
            }
        }
    }
    return !xml_reader.hasError();
}

QString Scene::errorString() const {
    // Before any document was given the reader stands nowhere: line 0, column 0.
    const bool started = xml_reader.device() != nullptr || xml_reader.hasError();
    return QObject::tr("%1\nLine %2, column %3")
        .arg(xml_reader.errorString())
        .arg(started ? xml_reader.lineNumber() : 0)
        .arg(started ? xml_reader.columnNumber() : 0);
}

ScenarioObject* Scene::createSceneObject(QString) {
    SCENE_DEBUG() << "Scene::createSceneObject()";
    return new ScenarioObject(this);
}

void Scene::readScenario() {
    SCENE_REQUIRE("scene", "readScenario",
                  xml_reader.isStartElement() && xml_reader.name() == "scenario");

    // The objects that this reading has not named yet.
    QMap<QString, ScenarioObject*> remove_scenario_object_list = scenarioObjectList;

    while (xml_reader.readNextStartElement()) {
        const QString name = xml_reader.name().toString();
        if (name == QLatin1String("object")) {
            const QXmlStreamAttributes attributes = xml_reader.attributes();
            const QString scenario_object_id =
                attributes.value(QLatin1String("object_id")).toString();
            const QString object_type_name =
                attributes.value(QLatin1String("object_type")).toString();
            SCENE_DEBUG() << "object " << scenario_object_id << ": " << object_type_name;

            scenarioObject = scenarioObjectList.value(scenario_object_id, nullptr);
            if (scenarioObject) {
                remove_scenario_object_list.remove(scenario_object_id);
            } else {
                scenarioObject = createSceneObject(object_type_name);
                scenarioObject->setScenarioObjectID(scenario_object_id);
                scenarioObject->setScenarioObjectType(
                    sceneDefinition.getScenarioObjectTypeList()->value(object_type_name, nullptr));
                scenarioObjectList.insert(scenario_object_id, scenarioObject);
            }
            scenarioObject->getFieldValueList()->insert(QStringLiteral("object_id"),
                                                        scenario_object_id);
            readScenarioObject();
        } else {
            const QString text = xml_reader.readElementText();
            // A text broken off by a child element is not kept.
            if (!xml_reader.hasError())
                scenarioInfoList[name] = text;
        }
    }

    bool selectionDropped = false;
    for (auto it = remove_scenario_object_list.constBegin();
         it != remove_scenario_object_list.constEnd(); ++it) {
        ScenarioObject* object = it.value();
        scenarioObjectList.remove(it.key());
        if (object == scenarioObject)
            scenarioObject = nullptr;
        if (object == selectedScenarioObject) {
            selectedScenarioObject = nullptr;
            selectionDropped = true;
        }
        // The pointed object's guard clears itself.
        delete object;
    }
    if (selectionDropped)
        emit sceneSelectionChanged();
}

void Scene::readScenarioObject() {
    SCENE_REQUIRE("scene", "readScenarioObject",
                  xml_reader.isStartElement() && xml_reader.name() == "object");
    QMap<QString, QString>* fields = scenarioObject->getFieldValueList();
    while (xml_reader.readNextStartElement()) {
        const QString name = xml_reader.name().toString();
        const QString value_string = xml_reader.readElementText();
        // A text broken off by a child element is not kept.
        if (xml_reader.hasError())
            return;
        const bool isTranslation = name == QLatin1String("translation");
        const bool isScale = name == QLatin1String("scale");
        const bool isVelocity = name == QLatin1String("velocity");
        if (isTranslation || isScale || isVelocity) {
            const QStringList value_string_list = value_string.split(QLatin1Char(':'));
            if (value_string_list.size() == 3) {
                const float x = toVectorPart(value_string_list[0]);
                const float y = toVectorPart(value_string_list[1]);
                const float z = toVectorPart(value_string_list[2]);
                if (isTranslation)
                    scenarioObject->setTranslation(x, y, z);
                else if (isScale)
                    scenarioObject->setScale(x, y, z);
                else
                    scenarioObject->setVelocity(x, y, z);
            }
        }
        fields->insert(name, value_string);
    }
}

ScenarioObject* Scene::findScenarioObject(QString scenario_object_id) {
    for (ScenarioObject* object : qAsConst(scenarioObjectList)) {
        if (object->getScenarioObjectID() == scenario_object_id)
            return object;
    }
    return nullptr;
}
