// The text of an element as the document readers keep it, also when a child element cuts it.
#ifndef ELEMENTTEXT_H
#define ELEMENTTEXT_H

#include <QString>
#include <QXmlStreamReader>

namespace elementtext {

// Reads the text of the element that reader stands on. kept is true when the text ended at
// the element's end tag, and also when a child element broke it off: the text read up to the
// child counts, and the reader holds its unexpected-element error, which ends the reading.
// Other errors (a document not well formed, or ending early) keep nothing.
inline QString read(QXmlStreamReader& reader, bool* kept) {
    const QString text = reader.readElementText();
    *kept = !reader.hasError() || reader.error() == QXmlStreamReader::UnexpectedElementError;
    return text;
}

} // namespace elementtext

#endif
