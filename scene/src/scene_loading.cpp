// Scene: reading the scene definition and scenario documents.
#include "scene.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <iterator>
#include <vector>

#include "elementtext.h"
#include "logging.h"
#include "precondition.h"
#include "qtcompat.h"
#include "regularfile.h"
#include "scenarioobject.h"
#include "scenariotext.h"
#include "scenedefinitionreader.h"

void Scene::readSceneDefinition() {
    const QString path = QStringLiteral("scene/") + getName() + QStringLiteral(".scn");
    QFile file;
    QString reason;
    if (!regularfile::open(&file, path, QIODevice::Text, &reason)) {
        std::fprintf(stderr, "ERROR: cannot open scene definition file\n");
        if (QFileInfo::exists(path))
            std::fprintf(stderr, "ERROR: %s: %s\n", qPrintable(path), qPrintable(reason));
        return;
    }
    SceneDefinitionReader reader(&sceneDefinition);
    SCENE_DEBUG() << "read scene definition";
    if (!reader.read(&file, path))
        std::fprintf(stderr, "ERROR: cannot read scene definition file\n");
}

bool Scene::readScene(QIODevice* device) {
    xml_reader.setDevice(device);
    if (xml_reader.readNextStartElement()) {
        if (xml_reader.name() != QLatin1String("scenario")) {
            xml_reader.raiseError(QObject::tr("The file is not an Scenario file."));
        } else {
            readScenario();
            // A menu open on an object that this reading removed closes with it.
            closeMenuOfGoneObject();

            const QString terrainName = scenarioInfoList.value(QStringLiteral("terrain"));
            if (!terrainName.isEmpty()) {
                // A live feed names the same height map in every document: unchanged, it is
                // neither loaded nor reported again.
                const QByteArray fname = terrainName.toLocal8Bit();
                const regularfile::Stamp stamp = regularfile::stampOf(fname.constData());
                if (!(stamp.found() && fname == loadedTerrainName && stamp == loadedTerrainStamp)) {
                    SCENE_DEBUG() << "load terrain: " << terrainName;
                    const bool whole = terrain.load(fname.constData()) == 0;
                    loadedTerrainName = whole ? fname : QByteArray();
                    loadedTerrainStamp = stamp;
                }
            }

            // The dump walks every object; with the debug output off it is skipped whole.
            if (sceneLog().isDebugEnabled()) {
                DebugLines lines = SCENE_DEBUG_LINES();
                for (auto it = scenarioObjectList.constBegin(); it != scenarioObjectList.constEnd();
                     ++it) {
                    lines << "\nscenarioObject:" << it.key();
                    lines.send();
                    const QMap<QString, QString>& fields = *it.value()->getFieldValueList();
                    for (auto field = fields.constBegin(); field != fields.constEnd(); ++field) {
                        lines << field.key() << ":" << field.value();
                        lines.send();
                    }
                }
            }
        }
    }
    return !xml_reader.hasError();
}

QString Scene::errorString() const {
    // Before any document was given the reader stands nowhere: line 0, column 0.
    const bool started = xml_reader.device() != nullptr || xml_reader.hasError();
    // One pass, so that a "%2" or "%3" in the reader's message stays as it is.
    return QObject::tr("%1\nLine %2, column %3")
        .arg(xml_reader.errorString(), QString::number(started ? xml_reader.lineNumber() : 0),
             QString::number(started ? xml_reader.columnNumber() : 0));
}

ScenarioObject* Scene::createSceneObject(QString) {
    SCENE_DEBUG_TEXT("Scene::createSceneObject()");
    return new ScenarioObject(this);
}

void Scene::readScenario() {
    SCENE_REQUIRE("scene", "readScenario",
                  xml_reader.isStartElement() && xml_reader.name() == "scenario");

    // Each object this reading names carries its number; the objects that were there before
    // and do not carry it are removed at the end. Counting the distinct objects named tells
    // whether there are any: no list of the objects is made.
    const quint64 reading = ++readings;
    std::size_t named = 0;
    const auto name = [reading, &named](ScenarioObject* object) {
        if (object->getNamedInReading() != reading) {
            object->setNamedInReading(reading);
            ++named;
        }
    };

    // Files tend to name their objects in an order of their own, often numbered, so the place
    // right after the object named before is tried first: most lookups then take two
    // comparisons instead of a search. The place holds while only this loop changes the map.
    using Place = QMap<QString, ScenarioObject*>::iterator;
    scenarioObjectList.detach();
    Place previous = scenarioObjectList.end();
    int listed = scenarioObjectList.size();
    auto placeOf = [&](const QString& id) {
        if (previous != scenarioObjectList.end() && scenarioObjectList.size() == listed &&
            scenarioObjectList.isDetached() && previous.key() < id) {
            const Place next = std::next(previous);
            if (next == scenarioObjectList.end() || !(next.key() < id))
                return next;
        }
        return scenarioObjectList.lowerBound(id);
    };

    // One line per object when the debug output is on.
    const bool debug = sceneLog().isDebugEnabled();
    DebugLines lines = SCENE_DEBUG_LINES();
    while (xml_reader.readNextStartElement()) {
        if (xml_reader.name() == QLatin1String("object")) {
            const QXmlStreamAttributes attributes = xml_reader.attributes();
            const QString scenario_object_id =
                attributes.value(QLatin1String("object_id")).toString();
            const qtcompat::TextView object_type_name =
                attributes.value(QLatin1String("object_type"));
            if (debug) {
                lines << "object " << scenario_object_id << ": " << object_type_name;
                lines.send();
            }

            // One search at most: the place found is where a new object goes.
            Place position = placeOf(scenario_object_id);
            if (position != scenarioObjectList.end() && position.key() == scenario_object_id) {
                scenarioObject = position.value();
            } else {
                const QString type_name = object_type_name.toString();
                scenarioObject = createSceneObject(type_name);
                scenarioObject->setScenarioObjectID(scenario_object_id);
                scenarioObject->setScenarioObjectType(
                    sceneDefinition.getScenarioObjectTypeList()->value(type_name, nullptr));
                // The place holds unless the factory changed the map meanwhile.
                if (scenarioObjectList.size() == listed && scenarioObjectList.isDetached())
                    position =
                        scenarioObjectList.insert(position, scenario_object_id, scenarioObject);
                else
                    position = scenarioObjectList.insert(scenario_object_id, scenarioObject);
                listed = scenarioObjectList.size();
            }
            name(scenarioObject);
            previous = position;
            scenariotext::FieldSetter fields(scenarioObject->getFieldValueList());
            fields.set(scenariotext::objectIdKey(), scenario_object_id);
            readScenarioObjectFields(&fields);
        } else {
            const QString name = xml_reader.name().toString();
            // A text broken off by a child element is kept as far as it was read; the
            // reader's error then ends the reading.
            bool kept = false;
            const QString text = elementtext::read(xml_reader, &kept);
            if (kept)
                scenarioInfoList[name] = text;
        }
    }

    if (named == std::size_t(scenarioObjectList.size()))
        return; // nothing to remove
    bool selectionDropped = false;
    for (auto it = scenarioObjectList.begin(); it != scenarioObjectList.end();) {
        ScenarioObject* object = it.value();
        if (object->getNamedInReading() == reading) {
            ++it;
            continue;
        }
        it = scenarioObjectList.erase(it);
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
    scenariotext::FieldSetter fields(scenarioObject->getFieldValueList());
    readScenarioObjectFields(&fields);
}

void Scene::readScenarioObjectFields(scenariotext::FieldSetter* fields) {
    while (xml_reader.readNextStartElement()) {
        scenariotext::VectorField vector;
        const QString name = scenariotext::fieldName(xml_reader.name(), &vector);
        // A text broken off by a child element is kept as far as it was read, and sets its
        // vector as a whole text would; the reader's error then ends the loop.
        bool kept = false;
        const QString value_string = elementtext::read(xml_reader, &kept);
        if (!kept)
            return;
        if (vector != scenariotext::NO_VECTOR) {
            qtcompat::TextView value_string_list[3];
            if (scenariotext::splitThree(value_string, value_string_list)) {
                const float x = scenariotext::toVectorPart(value_string_list[0]);
                const float y = scenariotext::toVectorPart(value_string_list[1]);
                const float z = scenariotext::toVectorPart(value_string_list[2]);
                if (vector == scenariotext::TRANSLATION)
                    scenarioObject->setTranslation(x, y, z);
                else if (vector == scenariotext::SCALE)
                    scenarioObject->setScale(x, y, z);
                else
                    scenarioObject->setVelocity(x, y, z);
            }
        }
        fields->set(name, value_string);
    }
}

ScenarioObject* Scene::findScenarioObject(QString scenario_object_id) {
    for (ScenarioObject* object : qAsConst(scenarioObjectList)) {
        if (object->getScenarioObjectID() == scenario_object_id)
            return object;
    }
    return nullptr;
}
