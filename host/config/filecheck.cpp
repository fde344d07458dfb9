// FileCheck: opening the scene's files safely and reading them as far as the checks need.
#include "config/filecheck.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QXmlStreamReader>
#include <initializer_list>

#include "base/escape.h"
#include "regularfile.h"

namespace {

// The scene keeps a type's name in 31 bytes of the local 8-bit encoding.
const int typeNameBytes = 31;

// The DEM header: its length and the profile count's field.
const int demHeaderBytes = 1024;
const int profileCountOffset = 858;
const int profileCountLength = 6;

FileProblem problemAt(const QString& file, const QXmlStreamReader& xml, const QString& message,
                      FileProblem::Severity severity = FileProblem::Error) {
    return {file, xml.lineNumber(), xml.columnNumber(), message, severity};
}

FileProblem wholeFile(const QString& file, const QString& message,
                      FileProblem::Severity severity = FileProblem::Error) {
    return {file, 0, 0, message, severity};
}

// Text to int the way the DEM reader takes it: leading blanks, a sign, digits; 0 for none.
bool leadingInt(const QByteArray& field, long long* value) {
    int at = 0;
    while (at < field.size() && (field[at] == ' ' || field[at] == '\t'))
        ++at;
    bool negative = false;
    if (at < field.size() && (field[at] == '-' || field[at] == '+'))
        negative = field[at++] == '-';
    const int digits = at;
    long long number = 0;
    while (at < field.size() && field[at] >= '0' && field[at] <= '9')
        number = number * 10 + (field[at++] - '0');
    *value = negative ? -number : number;
    return at > digits;
}

// The scene reads these elements for their text only: a child element in one is its
// reader's error ("Expected character data."), which the stream reader raises here too.
void readTextChildren(QXmlStreamReader& xml, std::initializer_list<const char*> texts) {
    while (xml.readNextStartElement()) {
        bool text = false;
        for (const char* name : texts)
            text = text || xml.name() == QLatin1String(name);
        if (text)
            xml.readElementText();
        else
            xml.skipCurrentElement();
    }
}

// Reads "scenario_object_type" as the scene does and returns the name it keys the type by.
QString readType(QXmlStreamReader& xml) {
    QString name = QStringLiteral("unnamed");
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("name"))
            name = xml.readElementText();
        else if (xml.name() == QLatin1String("property"))
            readTextChildren(xml, {"name", "initial", "max", "min"});
        else if (xml.name() == QLatin1String("command"))
            readTextChildren(xml, {"name", "type"});
        else
            xml.skipCurrentElement();
    }
    return QString::fromLocal8Bit(name.toLocal8Bit().left(typeNameBytes));
}

// Reads on after the root element: a second root or other content there is the reader's
// error ("Extra content at end of document."), which the scene, reading up to the root's
// end, would not notice.
void readToEnd(QXmlStreamReader& xml) {
    while (!xml.atEnd() && !xml.hasError())
        xml.readNext();
}

// Reads path whole, opened as openRegularFile opens it; false with *problem otherwise.
bool readWhole(const QString& path, const QString& shown, QByteArray* bytes, FileProblem* problem) {
    QFile file;
    if (!openRegularFile(&file, path, shown, {}, problem))
        return false;
    *bytes = file.readAll();
    return true;
}

// Opens a buffer on bytes read from a file; Text reads them as a file opened with Text
// would be read (without carriage returns).
void openBuffer(QBuffer* buffer, QByteArray* bytes, QIODevice::OpenMode mode) {
    buffer->setBuffer(bytes);
    buffer->open(QIODevice::ReadOnly | mode);
}

// Refuses a document with an element of more than maxAttributes attributes, before an XML
// reader sees it.
bool scanAttributes(QIODevice* document, const QString& shown, int maxAttributes,
                    FileProblem* problem) {
    AttributeScan scan(maxAttributes);
    if (!scan.scan(document)) {
        *problem = {shown, scan.line(), scan.column(), scan.message(), FileProblem::Error};
        return false;
    }
    return true;
}

// How deep the scene follows definition documents that name others.
const int maxNamedDepth = 64;

// The documents that a definition of the root "scenario" names (paths relative to the working
// directory, as the scene opens them), scanned as the top one is before the scene reads them:
// each file once, to the depth the scene follows. A file that does not open is the scene's to
// report.
void scanNamedDocuments(const QStringList& named, int depth, int maxAttributes, QSet<QString>* seen,
                        FileProblems* problems) {
    if (depth >= maxNamedDepth)
        return;
    for (const QString& path : named) {
        const QString canonical = QFileInfo(path).canonicalFilePath();
        if (canonical.isEmpty() || seen->contains(canonical))
            continue;
        seen->insert(canonical);
        QByteArray bytes;
        QBuffer file;
        FileProblem problem;
        const QString shown = QFileInfo(path).absoluteFilePath();
        if (!readWhole(path, shown, &bytes, &problem))
            continue;
        openBuffer(&file, &bytes, QIODevice::Text);
        if (!scanAttributes(&file, shown, maxAttributes, &problem)) {
            *problems << problem;
            continue;
        }
        QStringList next;
        QXmlStreamReader xml(&file);
        if (xml.readNextStartElement() && xml.name() == QLatin1String("scenario")) {
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("scene"))
                    next << xml.readElementText();
                else
                    xml.skipCurrentElement();
            }
        }
        scanNamedDocuments(next, depth + 1, maxAttributes, seen, problems);
    }
}

} // namespace

QString FileProblem::text() const {
    // The message may quote the file's content: its control bytes must not reach a terminal.
    return QStringLiteral("%1:%2:%3: %4")
        .arg(file, QString::number(line), QString::number(column), escapedText(message));
}

bool openRegularFile(QFile* file, const QString& path, const QString& shown,
                     QIODevice::OpenMode mode, FileProblem* problem) {
    // A FIFO or a device would block or never end; only regular files are opened.
    QString reason;
    if (!regularfile::open(file, path, mode, &reason)) {
        *problem = wholeFile(shown, reason);
        return false;
    }
    if (file->size() > maxCheckedFileSize) {
        file->close();
        *problem = wholeFile(
            shown, QStringLiteral("is larger than %1 bytes; not checked").arg(maxCheckedFileSize));
        return false;
    }
    return true;
}

QString definitionPath(const QString& sceneName) {
    return QStringLiteral("scene/") + sceneName + QStringLiteral(".scn");
}

bool DefinitionCheck::failed() const {
    for (const FileProblem& problem : problems)
        if (problem.severity == FileProblem::Error)
            return true;
    return false;
}

DefinitionCheck checkDefinition(const QString& path, const QString& shown, int maxAttributes) {
    DefinitionCheck check;
    FileProblem problem;
    if (!readWhole(path, shown, &check.document, &problem)) {
        check.problems << problem;
        return check;
    }
    QBuffer device;
    openBuffer(&device, &check.document, QIODevice::Text);
    if (!scanAttributes(&device, shown, maxAttributes, &problem)) {
        check.problems << problem;
        check.unsafe = true;
        return check;
    }
    QXmlStreamReader xml(&device);
    if (!xml.readNextStartElement()) {
        check.problems << problemAt(shown, xml, xml.errorString());
        return check;
    }
    const bool definition = xml.name() == QLatin1String("scene");
    if (!definition && xml.name() != QLatin1String("scenario")) {
        check.problems << problemAt(
            shown, xml,
            QStringLiteral("the root element is \"%1\", not \"scene\"").arg(xml.name().toString()));
        return check;
    }
    // Only the root's own children declare types; named documents are only scanned.
    int types = 0;
    QStringList named;
    while (xml.readNextStartElement()) {
        if (!definition) {
            if (xml.name() == QLatin1String("scene"))
                named << xml.readElementText();
            else
                xml.skipCurrentElement();
        } else if (xml.name() == QLatin1String("scenario_object_type")) {
            check.typeNames.insert(readType(xml));
            ++types;
        } else if (xml.name() == QLatin1String("command")) {
            readTextChildren(xml, {"name", "type"});
        } else if (xml.name() == QLatin1String("env_factor")) {
            readTextChildren(xml, {"name", "initial", "max", "min"});
        } else {
            xml.readElementText(); // scene information
        }
    }
    const FileProblem noTypes = problemAt(
        shown, xml, QStringLiteral("declares no scenario_object_type"), FileProblem::Warning);
    readToEnd(xml);
    if (xml.hasError()) {
        check.problems << problemAt(shown, xml, xml.errorString());
        return check;
    }
    if (definition && types == 0)
        check.problems << noTypes;
    QSet<QString> seen{QFileInfo(path).canonicalFilePath()};
    const int before = check.problems.size();
    scanNamedDocuments(named, 1, maxAttributes, &seen, &check.problems);
    check.unsafe = check.problems.size() > before;
    check.typesKnown = definition;
    return check;
}

ScenarioCheck checkScenario(const QString& path, const QString& shown,
                            const DefinitionCheck& definition, bool wellFormedness,
                            int maxAttributes) {
    ScenarioCheck check;
    FileProblem problem;
    if (!readWhole(path, shown, &check.document, &problem)) {
        if (wellFormedness)
            check.problems << problem;
        return check;
    }
    check.read = true;
    QBuffer device;
    openBuffer(&device, &check.document, {});
    if (!scanAttributes(&device, shown, maxAttributes, &problem)) {
        check.problems << problem;
        return check;
    }
    QXmlStreamReader xml(&device);
    if (xml.readNextStartElement() && xml.name() != QLatin1String("scenario")) {
        if (wellFormedness)
            check.problems << problemAt(shown, xml,
                                        QStringLiteral("the root element is \"%1\", not "
                                                       "\"scenario\"")
                                            .arg(xml.name().toString()));
        return check;
    }
    while (!xml.hasError() && xml.readNextStartElement()) {
        if (xml.name() != QLatin1String("object")) {
            const QString name = xml.name().toString();
            const qint64 line = xml.lineNumber(), column = xml.columnNumber();
            const QString text = xml.readElementText();
            // As the scene does, a name cut short by a child element is kept.
            if (name == QLatin1String("terrain") &&
                (!xml.hasError() || xml.error() == QXmlStreamReader::UnexpectedElementError)) {
                check.terrain = text;
                check.terrainLine = line;
                check.terrainColumn = column;
            }
            continue;
        }
        const QXmlStreamAttributes attributes = xml.attributes();
        const QString id = attributes.value(QLatin1String("object_id")).toString();
        const QString type = attributes.value(QLatin1String("object_type")).toString();
        if (definition.typesKnown) {
            if (!attributes.hasAttribute(QLatin1String("object_type")))
                check.problems << problemAt(
                    shown, xml, QStringLiteral("object \"%1\" has no object_type").arg(id),
                    FileProblem::Warning);
            else if (!definition.typeNames.contains(type))
                check.problems << problemAt(shown, xml,
                                            QStringLiteral("object \"%1\" is of type \"%2\", "
                                                           "which the definition does not "
                                                           "declare")
                                                .arg(id, type),
                                            FileProblem::Warning);
        }
        // Every child of an object is a field text to the scene.
        while (xml.readNextStartElement())
            xml.readElementText();
    }
    if (xml.hasError()) {
        if (wellFormedness)
            check.problems << problemAt(shown, xml, xml.errorString());
        return check;
    }
    readToEnd(xml);
    if (xml.hasError())
        check.problems << problemAt(shown, xml, xml.errorString());
    return check;
}

FileProblems checkTerrain(const ScenarioCheck& scenario, const QString& scenarioShown) {
    if (scenario.terrain.isEmpty())
        return {};
    // The scene opens the name in the local 8-bit encoding.
    const QString path = QString::fromLocal8Bit(scenario.terrain.toLocal8Bit());
    const QString shown = QFileInfo(path).absoluteFilePath();
    QFile file;
    FileProblem problem;
    if (!openRegularFile(&file, path, shown, QIODevice::Text, &problem)) {
        problem.file = scenarioShown;
        problem.line = scenario.terrainLine;
        problem.column = scenario.terrainColumn;
        problem.message = QStringLiteral("terrain file %1: %2").arg(shown, problem.message);
        return {problem};
    }
    const QByteArray header = file.read(demHeaderBytes);
    if (header.size() < demHeaderBytes)
        return {wholeFile(shown, QStringLiteral("file ends in its header (%1 of %2 bytes)")
                                     .arg(header.size())
                                     .arg(demHeaderBytes))};
    long long profiles = 0;
    const QByteArray field = header.mid(profileCountOffset, profileCountLength);
    if (!leadingInt(field, &profiles) || profiles <= 0)
        return {{shown, 1, profileCountOffset + 1,
                 QStringLiteral("profile count \"%1\" is not a positive number")
                     .arg(QString::fromLatin1(field).trimmed()),
                 FileProblem::Error}};
    return {};
}

FileProblems checkGlobeFiles() {
    FileProblems problems;
    const QStringList files{QStringLiteral("../../data/globe/elevation_map/g10g"),
                            QStringLiteral("world_map_resized.png")};
    for (const QString& name : files) {
        const QFileInfo info(name);
        QFile file;
        QString reason;
        if (!info.exists())
            problems << wholeFile(QDir::cleanPath(info.absoluteFilePath()),
                                  QStringLiteral("missing: earthstage draws without it"),
                                  FileProblem::Warning);
        else if (!regularfile::open(&file, name, {}, &reason))
            problems << wholeFile(QDir::cleanPath(info.absoluteFilePath()),
                                  QStringLiteral("%1: earthstage draws without it").arg(reason),
                                  FileProblem::Warning);
    }
    return problems;
}
