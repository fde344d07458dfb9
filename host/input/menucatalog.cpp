// MenuCatalog: reading command names and object types from the scene's XML files.
#include "input/menucatalog.h"

#include <QXmlStreamReader>

namespace {

// The text of the "name" child of the current element; the reader ends on its end tag.
QString childName(QXmlStreamReader* xml) {
    // Stays empty when the element has no name child; with several, the last one counts.
    QString name;
    while (xml->readNextStartElement()) {
        if (xml->name() == QLatin1String("name"))
            name = xml->readElementText().trimmed();
        else
            xml->skipCurrentElement();
    }
    return name;
}

} // namespace

// The root's own name is not checked. Malformed XML ends the loops, since the reader finds no
// further start element after an error, and what was read before it stays.
void MenuCatalog::readDefinition(const QByteArray& document) {
    QXmlStreamReader xml(document);
    if (!xml.readNextStartElement())
        return;
    // <scene>: <scenario_object_type> with <name> and <command>s, and the scene's <command>s.
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("scenario_object_type")) {
            QString typeName;
            QStringList commands;
            while (xml.readNextStartElement()) {
                if (xml.name() == QLatin1String("name"))
                    typeName = xml.readElementText().trimmed();
                else if (xml.name() == QLatin1String("command"))
                    commands << childName(&xml);
                else
                    xml.skipCurrentElement();
            }
            // Stored after the loop because the name may come after the commands; a repeated type
            // name replaces the earlier list.
            types.insert(typeName, commands);
        } else if (xml.name() == QLatin1String("command")) {
            scene << childName(&xml);
        } else {
            xml.skipCurrentElement();
        }
    }
}

void MenuCatalog::readScenario(const QByteArray& document) {
    QXmlStreamReader xml(document);
    if (!xml.readNextStartElement())
        return;
    while (xml.readNextStartElement()) {
        if (xml.name() == QLatin1String("object")) {
            // Taken before the skip, which moves the reader off the start tag that holds them.
            const QXmlStreamAttributes attributes = xml.attributes();
            objectTypes.insert(attributes.value(QLatin1String("object_id")).toString(),
                               attributes.value(QLatin1String("object_type")).toString());
            xml.skipCurrentElement();
        } else {
            // Copied first, as reading the text moves the reader on to the end tag.
            const QString name = xml.name().toString();
            // Nested elements are passed over instead of raising an error: <a>x<b>y</b></a> gives
            // "x".
            const QString text = xml.readElementText(QXmlStreamReader::SkipChildElements);
            // Text cut short by an error is not stored.
            if (!xml.hasError())
                info.insert(name, text);
        }
    }
}
