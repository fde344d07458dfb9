// Scenario documents built to get past the host's pre-check.
#include "hostiledocuments.h"

namespace {
// Expected for the two UTF-16 cases, which have no document type. The cases with an internal
// subset expect the text below, although they hold the crowded element too.
const char* const crowded = "an element with more than 1000 attributes (--max-attributes)";
const char* const subset = "a document type declaration with an internal subset";
} // namespace

// The number in each name keeps the names distinct, since XML forbids an attribute name twice in
// one element.
QByteArray manyAttributes(int count) {
    QByteArray text;
    for (int k = 0; k < count; ++k)
        text += " a" + QByteArray::number(k) + "=\"" + QByteArray::number(k) + "\"";
    return text;
}

QByteArray utf16Bytes(const QString& text, bool little, bool mark) {
    QByteArray bytes;
    if (mark)
        bytes = little ? QByteArray("\xff\xfe", 2) : QByteArray("\xfe\xff", 2);
    for (const QChar c : text) {
        // Works on code units, so the halves of a surrogate pair pass through as two units. U+4E3C
        // little-endian becomes 3c 4e, and its first byte reads as "<".
        const char low = char(c.unicode() & 0xff), high = char(c.unicode() >> 8);
        bytes += little ? QByteArray(1, low) + high : QByteArray(1, high) + low;
    }
    return bytes;
}

std::vector<HostileDocument> attributeTricks() {
    const QByteArray crowd = "<object object_id=\"a\"" + manyAttributes(100000) + "/>";
    const QString wide = QString::fromLatin1(crowd);
    // Column 20 is the "[" after "<!DOCTYPE scenario ". In the third case each U+2200 holds the
    // byte 22, a double quote, so three of them make the count of quote bytes odd. The fourth is
    // big-endian without a mark, and its title holds 2000 bytes each of "<" and "=".
    return {
        {"QuoteInACommentOfTheSubset",
         "<!DOCTYPE scenario [<!-- ' -->]>\n<scenario>" + crowd + "</scenario>", subset, 1, 20},
        {"EntityHoldingAStartTag",
         "<!DOCTYPE scenario [<!ENTITY e '" + crowd + "'>]>\n<scenario>&e;</scenario>", subset, 1,
         20},
        {"Utf16QuoteByteInACodeUnit",
         utf16Bytes(QString::fromUtf8("<scenario><title a=\"\u2200\u2200\u2200\"/>\n") + wide +
                    "</scenario>"),
         crowded, 2, 1},
        {"Utf16LessAndEqualBytes",
         utf16Bytes("<scenario><title>" + QString::fromUtf8("\u4e3c\u4e3d").repeated(2000) +
                        "</title>\n" + wide + "</scenario>",
                    false, false),
         crowded, 2, 1},
    };
}

HostileDocument entityExpansion() {
    const QByteArray document = "<?xml version=\"1.0\"?>\n<!DOCTYPE scenario [<!ENTITY e \"" +
                                QByteArray(4096, 'x') + "\">]>\n<scenario><title>" +
                                QByteArray("&e;").repeated(300000) + "</title></scenario>\n";
    return {"EntityExpansion", document, subset, 2, 20};
}

QByteArray utf16CjkScenario() {
    // Each repetition holds the bytes 3c, 3d and 22 twice, so 1001 of them give 2002 of each
    // without any extra markup.
    return utf16Bytes(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<scenario>"
                                        "<title>") +
                      QString::fromUtf8("\u4e3c\u4e3d\u2200 \u6f22\u5b57\u3c3d").repeated(1001) +
                      QStringLiteral("</title></scenario>\n"));
}
