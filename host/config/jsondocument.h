// JSON documents the host reads (screen layouts, room configs, DIS type mappings): one guard
// against deep nesting and one wording of what is wrong with the text.
#ifndef JSONDOCUMENT_H
#define JSONDOCUMENT_H

#include <QByteArray>
#include <QJsonDocument>
#include <QString>

// How deep a JSON document the host reads may nest arrays and objects.
const int maxJsonNesting = 8;

// The byte at which a JSON document first nests arrays and objects deeper than
// maxJsonNesting, or -1: the guard before Qt's parser, which recurses once per level.
int tooDeepAt(const QByteArray& text);

// Parses text, the document a file named name holds (what: "layout", "config", …). False with
// "<name>: not a <what>: arrays and objects nested deeper than 8 levels at byte N" or
// "<name>: not a JSON document: <reason> at byte N" in *error.
bool parseJsonDocument(const QString& name, const QByteArray& text, const QString& what,
                       QJsonDocument* document, QString* error);

#endif
