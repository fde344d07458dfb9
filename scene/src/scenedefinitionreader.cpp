// SceneDefinitionReader: reading definition documents and following scenario documents.
#include "scenedefinitionreader.h"

#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <cstdio>

#include "command.h"
#include "elementtext.h"
#include "environmentfactor.h"
#include "logging.h"
#include "numberform.h"
#include "precondition.h"
#include "qtcompat.h"
#include "regularfile.h"
#include "scenarioobjecttype.h"
#include "scenedefinition.h"

namespace {
// Parses scene XML with a pull parser and fills a SceneDefinition that the caller supplies. The
// root element decides the path: a definition is read element by element into per-reader vectors
// and then handed over in one step, while a scenario makes the reader open each document it names
// with a nested reader that writes to the same definition. Nested readers share one list of
// canonical paths, which stops cycles, and carry a depth that bounds the nesting. Errors live in
// the stream reader: once one is raised, the element loops end, and each enclosing document fails
// in turn. New objects are adopted by the definition before their children are parsed, so a broken
// document leaks nothing.
const char* const moduleName = "scenedefinitionreader";
} // namespace

SceneDefinitionReader::SceneDefinitionReader(SceneDefinition* scene_definition)
    : sceneDefinition(scene_definition) {}

// Every object read is adopted by the definition as it is made; nothing is released here.
SceneDefinitionReader::~SceneDefinitionReader() {}

// Puts the document's own canonical path on the chain before parsing, so that a scenario naming
// itself, directly or through others, is caught in followScene. Canonical paths have symbolic
// links and dot segments resolved, so two spellings of one file compare equal. A device without a
// file name, or a path that does not exist, gives an empty string and is parsed without an entry.
bool SceneDefinitionReader::read(QIODevice* device, const QString& path) {
    bool pushed = false;
    const QFile* file = qobject_cast<QFile*>(device);
    const QString canonical = !path.isEmpty() ? QFileInfo(path).canonicalFilePath()
                              : file          ? QFileInfo(*file).canonicalFilePath()
                                              : QString();
    if (!canonical.isEmpty() && !chain->contains(canonical)) {
        chain->append(canonical);
        pushed = true;
    }
    // The result is not needed here because the error state stays in xml_reader; the chain entry
    // has to be removed on failure too.
    readDocument(device);
    if (pushed)
        chain->removeLast();
    return !xml_reader.hasError();
}

bool SceneDefinitionReader::readDocument(QIODevice* device) {
    // Setting the device also resets the stream reader, including any earlier error.
    xml_reader.setDevice(device);

    if (xml_reader.readNextStartElement()) {
        if (xml_reader.name() == QLatin1String("scene")) {
            readSceneDefinition();
            // The vector belongs to this reader, so each definition document has to declare at
            // least one object type itself; types from a document read earlier do not count.
            if (scenarioObjectTypeVector.isEmpty())
                xml_reader.raiseError(QObject::tr("Scene loading failed."));
            // Runs after an error as well, so the types, commands and factors gathered before the
            // break still reach the definition. It has to precede dump, which prints from the
            // definition and not from the vectors.
            handOver();
            dump();
        } else if (xml_reader.name() == QLatin1String("scenario")) {
            readScenario();
        } else {
            xml_reader.raiseError(QObject::tr("The file is not an Scene or Scenario file."));
        }
    }
    return !xml_reader.hasError();
}

// Line and column refer to the document this reader was parsing. When a nested document fails, the
// outer reader therefore reports its own general message and a position in the scenario, not the
// place inside the nested document.
QString SceneDefinitionReader::errorString() const {
    // One pass, so that a "%2" or "%3" in the reader's message stays as it is.
    return QObject::tr("%1\nLine %2, column %3")
        .arg(xml_reader.errorString(), QString::number(xml_reader.lineNumber()),
             QString::number(xml_reader.columnNumber()));
}

// Uses a local stream reader, so no definition is touched and no named document is opened. In a
// scenario whose first child is <a><scene>x</scene></a> the result is x, because the loop enters
// a; after an empty <a/> its end tag stops the loop and the result is a null string.
QString SceneDefinitionReader::readScenarioSceneName(QIODevice* device) {
    QXmlStreamReader reader(device);
    if (!reader.readNextStartElement() || reader.name() != QLatin1String("scenario"))
        return QString();
    // Start elements in document order, descending into others, up to the first end tag.
    while (reader.readNextStartElement()) {
        if (reader.name() == QLatin1String("scene")) {
            // With its default behaviour readElementText raises an error on a child element, so a
            // name interrupted by markup gives a null string instead of a part of it.
            const QString text = reader.readElementText();
            return reader.hasError() ? QString() : text;
        }
    }
    return QString();
}

QString SceneDefinitionReader::readText(bool* ok, bool* kept) {
    const QString text = elementtext::read(xml_reader, kept);
    *ok = !xml_reader.hasError();
    return text;
}

// Returns true as well when malformed markup between two children ends the loop. The callers here
// ignore the result and rely on the error that remains in xml_reader, which ends their own loops
// and makes readDocument fail.
bool SceneDefinitionReader::readChildTexts(std::initializer_list<const char*> names,
                                           const std::function<void(int, const QString&)>& store) {
    while (xml_reader.readNextStartElement()) {
        const qtcompat::TextView name = xml_reader.name();
        int which = 0;
        // The position in names is what store receives: with {"name", "type"}, an element called
        // type gives 1, and an unlisted one runs to 2, the size of the list, and is skipped with
        // its whole subtree.
        for (const char* known : names) {
            if (name == QLatin1String(known))
                break;
            ++which;
        }
        if (which == int(names.size())) {
            xml_reader.skipCurrentElement();
            continue;
        }
        // A text broken off by a child element is stored as far as it was read.
        bool ok = false, kept = false;
        const QString text = readText(&ok, &kept);
        if (kept)
            store(which, text);
        if (!ok)
            return false;
    }
    return true;
}

// Unlisted elements go straight into the info list under their tag name, and a repeated tag
// replaces the earlier text. The three listed kinds are only collected in this reader's vectors
// until handOver.
void SceneDefinitionReader::readSceneDefinition() {
    SCENE_REQUIRE(moduleName, "readSceneDefinition",
                  xml_reader.isStartElement() && xml_reader.name() == "scene");
    while (xml_reader.readNextStartElement()) {
        if (xml_reader.name() == QLatin1String("scenario_object_type")) {
            readScenarioObjectType();
        } else if (xml_reader.name() == QLatin1String("command")) {
            readSceneCommand();
        } else if (xml_reader.name() == QLatin1String("env_factor")) {
            readEnvironmentFactor();
        } else {
            // Stored even when a child element breaks it off; the error then ends the loop.
            const QString key = xml_reader.name().toString();
            bool ok = false, kept = false;
            const QString text = readText(&ok, &kept);
            if (kept)
                sceneDefinition->getSceneInfoList()->insert(key, text);
        }
    }
}

void SceneDefinitionReader::readScenario() {
    SCENE_REQUIRE(moduleName, "readScenario",
                  xml_reader.isStartElement() && xml_reader.name() == "scenario");
    while (xml_reader.readNextStartElement()) {
        // Other children are skipped whole, so a scene element nested inside one of them is not
        // followed, unlike in readScenarioSceneName.
        if (xml_reader.name() != QLatin1String("scene")) {
            xml_reader.skipCurrentElement();
            continue;
        }
        bool ok = false, kept = false;
        const QString path = readText(&ok, &kept);
        // A path cut short by a child element is not followed: the reader's error ends here.
        if (!ok)
            return;
        // Each document is read as its element is met; the first that fails ends the reading,
        // so that what came before stays and what comes after is not looked at.
        if (!followScene(path))
            return;
    }
}

bool SceneDefinitionReader::followScene(const QString& path) {
    // The check comes before the file is opened. A reader at depth 63 may still follow a document,
    // which then runs at depth 64; that one is refused any further step, so at most 65 levels, 0
    // to 64, are ever open.
    if (depth >= maxNestingDepth) {
        std::fprintf(stderr, "ERROR: %s: scene definition documents nested deeper than %d\n",
                     qPrintable(path), maxNestingDepth);
        xml_reader.raiseError(QObject::tr("Parse error in Scene file."));
        return false;
    }
    QFile file;
    QString reason;
    if (!regularfile::open(&file, path, QIODevice::Text, &reason)) {
        std::fprintf(stderr, "ERROR: %s: %s\n", qPrintable(path), qPrintable(reason));
        xml_reader.raiseError(QObject::tr("Cannot read Scene file."));
        return false;
    }
    // A document already read along this chain would be read without end.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The chain holds only documents still being read, so a scenario may name the same definition
    // twice in a row; only a document that is its own ancestor is refused.
    if (chain->contains(canonical)) {
        xml_reader.raiseError(QObject::tr("Parse error in Scene file."));
        return false;
    }
    // The named document, and the documents that it names in turn, are read with it open;
    // the depth limit bounds how many are open at once.
    SceneDefinitionReader reader(sceneDefinition);
    // A new reader is needed because the stream and the collecting vectors belong to one document;
    // with shared vectors, handOver would append the commands of earlier documents again. Only the
    // definition and the chain are shared, and the nested reader's ownChain stays unused.
    reader.chain = chain;
    reader.depth = depth + 1;
    // Pushed here because readDocument, unlike read, does not touch the chain. The matching
    // removeLast runs before the result is tested, so both outcomes leave the chain as it was.
    chain->append(canonical);
    const bool read = reader.readDocument(&file);
    file.close();
    chain->removeLast();
    if (!read) {
        xml_reader.raiseError(QObject::tr("Parse error in Scene file."));
        return false;
    }
    return true;
}

void SceneDefinitionReader::readScenarioObjectType() {
    SCENE_REQUIRE(moduleName, "readScenarioObjectType",
                  xml_reader.isStartElement() && xml_reader.name() == "scenario_object_type");
    ScenarioObjectType* type = new ScenarioObjectType;
    sceneDefinition->adoptScenarioObjectType(type);
    // Appended before the children are read, because readProperty and readCommand find the type
    // they belong to as the last element of this vector.
    scenarioObjectTypeVector.append(type);
    while (xml_reader.readNextStartElement()) {
        if (xml_reader.name() == QLatin1String("name")) {
            // Set even when a child element breaks the name off.
            bool ok = false, kept = false;
            const QString text = readText(&ok, &kept);
            if (kept)
                type->setName(text.toLocal8Bit().constData());
        } else if (xml_reader.name() == QLatin1String("property")) {
            readProperty();
        } else if (xml_reader.name() == QLatin1String("command")) {
            readCommand();
        } else {
            xml_reader.skipCurrentElement();
        }
    }
}

// Must run inside readScenarioObjectType, since last() needs a non-empty vector. The setters take
// no index, so addProperty comes first to make the entry they fill.
void SceneDefinitionReader::readProperty() {
    SCENE_REQUIRE(moduleName, "readProperty",
                  xml_reader.isStartElement() && xml_reader.name() == "property");
    ScenarioObjectType* type = scenarioObjectTypeVector.last();
    type->addProperty();
    // The order of this list fixes the case numbers below: max is 2 and min falls to default as 3.
    // A child that is absent leaves its setter uncalled.
    readChildTexts({"name", "initial", "max", "min"}, [type](int which, const QString& text) {
        switch (which) {
        case 0:
            type->setPropName(text.toLocal8Bit().constData());
            break;
        case 1:
            type->setPropInit(numberform::toFloat(text));
            break;
        case 2:
            type->setPropMax(numberform::toFloat(text));
            break;
        default:
            type->setPropMin(numberform::toFloat(text));
        }
    });
}

// Records the command twice: as an entry in the type's own name and type lists, and as a Command
// object in the type's command vector. Both have to be kept in step when a field is added.
void SceneDefinitionReader::readCommand() {
    SCENE_REQUIRE(moduleName, "readCommand",
                  xml_reader.isStartElement() && xml_reader.name() == "command");
    ScenarioObjectType* type = scenarioObjectTypeVector.last();
    type->addCmd();
    Command* command = new Command;
    sceneDefinition->adoptCommand(command);
    type->getCommandVector()->append(command);
    readChildTexts({"name", "type"}, [type, command](int which, const QString& text) {
        if (which == 0) {
            type->setCmdName(text.toLocal8Bit().constData());
            command->setName(text);
        } else {
            // toInt gives 0 for text that is not a decimal number, so "abc" and "0" store the same
            // type.
            const int value = text.toInt(nullptr, 10);
            type->setCmdType(value);
            command->setType(static_cast<Command::TYPE>(value));
        }
    });
}

// Unlike readCommand, this collects a command of the scene itself, which belongs to no object type
// and reaches the definition's command vector through handOver.
void SceneDefinitionReader::readSceneCommand() {
    SCENE_REQUIRE(moduleName, "readSceneCommand",
                  xml_reader.isStartElement() && xml_reader.name() == "command");
    Command* command = new Command;
    sceneDefinition->adoptCommand(command);
    commandVector.append(command);
    readChildTexts({"name", "type"}, [command](int which, const QString& text) {
        if (which == 0)
            command->setName(text);
        else
            command->setType(static_cast<Command::TYPE>(text.toInt(nullptr, 10)));
    });
}

// The list order and the case numbers have to match here too, as in readProperty, but the values
// go to one object of their own instead of an indexed entry.
void SceneDefinitionReader::readEnvironmentFactor() {
    SCENE_REQUIRE(moduleName, "readEnvironmentFactor",
                  xml_reader.isStartElement() && xml_reader.name() == "env_factor");
    EnvironmentFactor* factor = new EnvironmentFactor;
    sceneDefinition->adoptEnvironmentFactor(factor);
    environmentFactorVector.append(factor);
    readChildTexts({"name", "initial", "max", "min"}, [factor](int which, const QString& text) {
        switch (which) {
        case 0:
            factor->setName(text.toLocal8Bit().constData());
            break;
        case 1:
            factor->setInitial(numberform::toFloat(text));
            break;
        case 2:
            factor->setMax(numberform::toFloat(text));
            break;
        default:
            factor->setMin(numberform::toFloat(text));
        }
    });
}

// Types and factors are keyed by name, so a later one with the same name replaces the earlier,
// also across the documents of one scenario; the replaced object stays alive because the
// definition adopted it. Commands are appended, so duplicates remain, in document order.
void SceneDefinitionReader::handOver() {
    QMap<QString, ScenarioObjectType*>* types = sceneDefinition->getScenarioObjectTypeList();
    for (ScenarioObjectType* type : scenarioObjectTypeVector)
        types->insert(QString::fromLocal8Bit(type->getName()), type);
    QVector<Command*>* commands = sceneDefinition->getCommandVector();
    for (Command* command : commandVector)
        commands->append(command);
    QMap<QString, EnvironmentFactor*>* factors = sceneDefinition->getEnvironmentFactorList();
    for (EnvironmentFactor* factor : environmentFactorVector)
        factors->insert(QString::fromLocal8Bit(factor->getName()), factor);
}

// Prints the whole definition as it stands, so under a scenario each further document's dump also
// lists what earlier ones contributed.
void SceneDefinitionReader::dump() {
    // With the debug output off nothing is formatted at all.
    if (!sceneLog().isDebugEnabled())
        return;

    SCENE_DEBUG() << "sceneDefinition sceneInfoList:";
    const QMap<QString, QString>& info = *sceneDefinition->getSceneInfoList();
    for (auto it = info.constBegin(); it != info.constEnd(); ++it)
        SCENE_DEBUG() << it.key() << ": " << it.value();

    SCENE_DEBUG() << "sceneDefinition scenarioObjectTypeList:";
    const QMap<QString, ScenarioObjectType*>& types = *sceneDefinition->getScenarioObjectTypeList();
    for (ScenarioObjectType* type : types) {
        SCENE_DEBUG() << "scenarioObjectType:" << type->getName();
        for (int i = 0; i < type->getPropSize(); ++i)
            SCENE_DEBUG() << QString::asprintf(
                "Property %d: name = %s, initial = %f, min = %f, max = %f", i, type->getPropName(i),
                double(type->getPropInit(i)), double(type->getPropMin(i)),
                double(type->getPropMax(i)));
        for (int i = 0; i < type->getCmdSize(); ++i)
            SCENE_DEBUG() << QString::asprintf("Command %d: name = %s, type = %d", i,
                                               type->getCmdName(i), type->getCmdType(i));
    }

    SCENE_DEBUG() << "sceneDefinition commandVector:";
    // The temporary byte array behind constData lives until the end of the full statement, long
    // enough for asprintf to copy the name.
    for (Command* command : *sceneDefinition->getCommandVector())
        SCENE_DEBUG() << QString::asprintf("Command: name = %s, type = %d",
                                           command->getName().toLocal8Bit().constData(),
                                           int(command->getType()));

    SCENE_DEBUG() << "sceneDefinition environmentFactorList:";
    const QMap<QString, EnvironmentFactor*>& factors = *sceneDefinition->getEnvironmentFactorList();
    for (EnvironmentFactor* factor : factors) {
        SCENE_DEBUG() << "environmentFactor:" << factor->getName();
        SCENE_DEBUG() << QString::asprintf(
            "EnvironmentFactor: name = %s, initial = %f, min = %f, max = %f", factor->getName(),
            double(factor->getInitial()), double(factor->getMin()), double(factor->getMax()));
    }
}
