// FileCheck: the host's own look at the scene's files, before and beside the scene's reading.
#ifndef FILECHECK_H
#define FILECHECK_H

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "base/attributescan.h"

// One problem in one file. Line and column count from 1; 0 and 0 stand for the file as a
// whole (missing, unreadable, too large).
struct FileProblem {
    enum Severity { Error, Warning };
    QString file;
    qint64 line = 0;
    qint64 column = 0;
    QString message;
    Severity severity = Error;

    // "file:line:column: message"
    QString text() const;
};

using FileProblems = QList<FileProblem>;

// Files larger than this are not opened by the checks.
const qint64 maxCheckedFileSize = qint64(1) << 30;

// Opens path for reading when it is a regular file (no FIFO, device or directory) of at most
// maxCheckedFileSize bytes. Otherwise returns false and sets *problem, under the name shown.
bool openRegularFile(QFile* file, const QString& path, const QString& shown,
                     QIODevice::OpenMode mode, FileProblem* problem);

// The definition file that a scene of this name reads, relative to its stage directory.
QString definitionPath(const QString& sceneName);

// What the check of a definition found.
struct DefinitionCheck {
    FileProblems problems;
    // The type names that the definition declares, as the scene keys them; known only for a
    // well-formed document with the root "scene" (a root "scenario" names other documents,
    // which the check does not follow).
    QSet<QString> typeNames;
    bool typesKnown = false;
    // The pre-scan refused the definition or a document it names (too many attributes, an
    // internal subset, an encoding at odds): the scene must not read it, even with
    // --keep-going.
    bool unsafe = false;

    // The bytes that were checked, for the host's other readings of the definition; empty
    // when the file could not be read.
    QByteArray document;

    // True when a problem stops the run: the file is missing, unreadable, not well formed,
    // of a root that the scene does not read, or holds elements where the scene reads text.
    bool failed() const;
};

// Checks the definition at path (relative to the working directory, shown as shown), read
// whole once: that it opens, has no element of more than maxAttributes attributes, is well-formed
// XML with the root "scene" or "scenario", text where the scene reads text and nothing after its
// root element, and which types it declares.
DefinitionCheck checkDefinition(const QString& path, const QString& shown,
                                int maxAttributes = defaultMaxAttributes);

// What the check of a scenario found.
struct ScenarioCheck {
    FileProblems problems;
    QString terrain; // the text of the last "terrain" entry, or empty
    qint64 terrainLine = 0;
    qint64 terrainColumn = 0;
    // The file's bytes as checked, which the scene then reads, so that both see the same
    // document; read is false when the file could not be opened or is too large to check.
    QByteArray document;
    bool read = false;
};

// Checks a scenario file, read whole once: its root and that it reads as the scene reads it (only
// with wellFormedness: when the scene reads the file too, it reports that itself) and, when the
// definition's types are known, every "object" whose "object_type" the definition does not
// declare, with its line. An element of more than maxAttributes attributes and content after
// the root element, which the scene would not notice, are errors in any case.
ScenarioCheck checkScenario(const QString& path, const QString& shown,
                            const DefinitionCheck& definition, bool wellFormedness,
                            int maxAttributes = defaultMaxAttributes);

// Checks the height map that a scenario names (path relative to the working directory): that
// it opens and that its header can be read, with a profile count that can be used.
FileProblems checkTerrain(const ScenarioCheck& scenario, const QString& scenarioShown);

// earthstage's globe files, relative to its stage directory: a warning with the absolute path
// of each one that is missing or not a regular file.
FileProblems checkGlobeFiles();

#endif
