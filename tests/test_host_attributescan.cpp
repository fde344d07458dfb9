// Tests of the linear count of attributes per element that the host makes before reading XML.
#include <QBuffer>
#include <QByteArray>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

#include "base/attributescan.h"
#include "casename.h"

namespace {

// Attributes a0="0" a1="1" ..., each after a blank.
QByteArray attributes(int count) {
    QByteArray text;
    for (int k = 0; k < count; ++k)
        text += " a" + QByteArray::number(k) + "=\"" + QByteArray::number(k) + "\"";
    return text;
}

// UTF-16 of text, little-endian with its byte order mark unless said otherwise.
QByteArray utf16(const QString& text, bool little = true, bool mark = true) {
    QByteArray bytes;
    if (mark)
        bytes = little ? QByteArray("\xff\xfe", 2) : QByteArray("\xfe\xff", 2);
    for (const QChar c : text) {
        const char low = char(c.unicode() & 0xff), high = char(c.unicode() >> 8);
        bytes += little ? QByteArray(1, low) + high : QByteArray(1, high) + low;
    }
    return bytes;
}

// Little-endian UTF-32 of ASCII text with its byte order mark.
QByteArray utf32(const QByteArray& text) {
    QByteArray bytes("\xff\xfe\0\0", 4);
    for (const char c : text)
        bytes += QByteArray(1, c) + QByteArray(3, '\0');
    return bytes;
}

QString latin(const QByteArray& text) {
    return QString::fromLatin1(text);
}

// The most attributes of one element as Qt's reader reads the document, or -1 when the reader
// refuses it.
int readersMost(const QByteArray& document) {
    QXmlStreamReader reader(document);
    int most = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            most = qMax(most, int(reader.attributes().size()));
    }
    return reader.hasError() ? -1 : most;
}

const char* const crowded = "attributes (--max-attributes)";
const char* const subset = "a document type declaration with an internal subset";
const char* const disagrees = "is not the one of the document's first bytes";

struct ScanCase {
    const char* name;
    QByteArray document;
    int most;
    const char* reason; // part of the refusal, or nullptr when the document passes
    qint64 line;        // of the crowded element's "<", the subset's "[", the declaration
    qint64 column;
};

// clang-format off
const ScanCase scanCases[] = {
    {"AtTheLimit",                    "<a" + attributes(3) + "/>", 3, nullptr, 0, 0},
    {"OverTheLimit",                  "<a" + attributes(4) + "/>", 3, crowded, 1, 1},
    {"TheSecondElementOverTheLimit",  "<r x='1'>\n  <a" + attributes(4) + ">t</a></r>", 3, crowded, 2, 3},
    {"EqualSignsInQuotedValues",      "<a x=\"=\" y='==' z=\"'='\"/>", 3, nullptr, 0, 0},
    {"QuotesOfTheOtherKindInValues",  "<a x=\"'\" y='\"' z=\"\" w=''/>", 3, crowded, 1, 1},
    {"EqualSignsInText",              "<r>a=b=c=d=e</r>", 0, nullptr, 0, 0},
    {"EqualSignsInAComment",          "<r><!-- a=1 b=2 c=3 d=4 -- > --></r>", 0, nullptr, 0, 0},
    {"AfterAComment",                 "<!-- x -->\n<a b='1' c='2'/>", 1, crowded, 2, 1},
    {"EqualSignsInCdata",             "<r><![CDATA[<a b=1 c=2 d=3>]]]></r>", 0, nullptr, 0, 0},
    {"EqualSignsInAnInstruction",     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", 0, nullptr, 0, 0},
    {"EndTagsCountNothing",           "<r></r></r a=b c=d>", 0, nullptr, 0, 0},
    {"AHundredThousand",              "<scenario><object" + attributes(100000) + "/></scenario>", 1000, crowded, 1, 11},
    // The document type: an external identifier is read past, an internal subset refused.
    {"DocumentTypeWithoutSubset",     "<!DOCTYPE r SYSTEM \"a[b>.dtd\">\n<r a='1' b='2'/>", 1, crowded, 2, 1},
    {"EqualSignsInTheDocumentType",   "<!DOCTYPE r [<!ENTITY e \"a=b>c\"> <!ATTLIST r x CDATA 'y=z'>]><r/>", 0, subset, 1, 13},
    {"AfterTheDocumentType",          "<!DOCTYPE r [<!ENTITY e 'v'>]>\n<r a='1'/>", 0, subset, 1, 13},
    {"QuoteInACommentOfTheSubset",    "<!DOCTYPE scenario [<!-- ' -->]>\n<scenario><object" + attributes(4) + "/></scenario>", 3, subset, 1, 20},
    {"QuoteInAnInstructionOfTheSubset", "<!DOCTYPE scenario [<?pi \" ?>]>\n<scenario><object" + attributes(4) + "/></scenario>", 3, subset, 1, 20},
    {"EntityHoldingAStartTag",        "<!DOCTYPE scenario [<!ENTITY e \"<object" + attributes(4) + "/>\">]>\n<scenario>&e;</scenario>", 3, subset, 1, 20},
    // Encodings: UTF-16 by code units, other encodings decoded as the reader decodes them.
    {"Utf16",                         utf16(latin("<r" + attributes(4) + "/>")), 3, crowded, 1, 1},
    {"Utf16BigEndianWithoutMark",     utf16(latin("<r" + attributes(4) + "/>"), false, false), 3, crowded, 1, 1},
    {"Utf16LittleEndianWithoutMark",  utf16(latin("<?xml version='1.0' encoding='UTF-16LE'?>\n<r" + attributes(4) + "/>"), true, false), 3, crowded, 2, 1},
    {"Utf16QuoteByteInACodeUnit",     utf16(QString::fromUtf8("<r><x a=\"\u2200\u2200\u2200\"/>\n<y") + latin(attributes(4)) + "/></r>"), 3, crowded, 2, 1},
    {"Utf16LessAndEqualBytes",        utf16("<r>" + QString::fromUtf8("\u4e3c\u4e3d").repeated(2000) + "</r>"), 0, nullptr, 0, 0},
    {"Utf16BigEndianLessAndEqual",    utf16("<r>" + QString::fromUtf8("\u3c4e\u3d4e").repeated(2000) + "</r>", false), 0, nullptr, 0, 0},
    {"Utf16DeclaresTheOtherOrder",    utf16(latin("<?xml version='1.0' encoding='UTF-16BE'?><r/>")), 0, disagrees, 1, 1},
    {"Utf8DeclaresUtf16",             "<?xml version='1.0' encoding='UTF-16'?><r/>", 0, disagrees, 1, 1},
    {"Latin1",                        "<?xml version='1.0' encoding='ISO-8859-1'?><r a='\xe9' b='\xe9'/>", 1, crowded, 1, 44},
    {"ShiftJisTrailBytes",            "<?xml version='1.0' encoding='Shift_JIS'?><r><![CDATA[\x81]]><a \"]]><b" + attributes(4) + "/></r>", 3, crowded, 1, 65},
    {"Utf32",                         utf32("<r a='1' b='2'/>"), 1, crowded, 1, 1},
    {"UnknownEncoding",               "<?xml version='1.0' encoding='klingon'?><r" + attributes(4) + "/>", 3, nullptr, 0, 0},
    {"LongDeclaration",               "<?xml version='1.0'" + QByteArray(5000, ' ') + "?><r/>", 0, "an XML declaration longer than 4096 characters", 1, 1},
};
// clang-format on

class AttributeScans : public ::testing::TestWithParam<ScanCase> {};

TEST_P(AttributeScans, FindTheFirstElementWithTooManyAttributes) {
    const ScanCase& c = GetParam();
    AttributeScan whole(c.most);
    EXPECT_EQ(!whole.feed(c.document), c.reason != nullptr);
    if (c.reason) {
        EXPECT_TRUE(whole.message().contains(c.reason)) << qPrintable(whole.message());
        EXPECT_EQ(whole.line(), c.line);
        EXPECT_EQ(whole.column(), c.column);
    }
    // The same, byte by byte, and from a device, which is left where it was.
    AttributeScan pieces(c.most);
    bool within = true;
    for (int k = 0; k < c.document.size() && within; ++k)
        within = pieces.feed(c.document.constData() + k, 1);
    EXPECT_EQ(!within, c.reason != nullptr);
    EXPECT_EQ(pieces.line(), whole.line());
    EXPECT_EQ(pieces.column(), whole.column());
    EXPECT_EQ(pieces.message(), whole.message());
    QByteArray bytes = c.document;
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    AttributeScan scanned(c.most);
    EXPECT_EQ(!scanned.scan(&device), c.reason != nullptr);
    EXPECT_EQ(device.pos(), 0);
    // The reader agrees: what passes holds no crowded element, what is refused for its
    // attributes holds one (small documents only: the reader is quadratic in them).
    if (c.document.size() < 20000 && (!c.reason || c.reason == crowded)) {
        const int most = readersMost(c.document);
        if (c.reason) {
            EXPECT_GT(most, c.most);
        } else if (most >= 0) {
            EXPECT_LE(most, c.most);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AttributeScans, ::testing::ValuesIn(scanCases), CaseName());

// A valid UTF-16 document with CJK text, of either byte order, passes the scan and the reader.
TEST(AttributeScan, PassesUtf16WithCjkText) {
    const QString text = QString::fromUtf8("<scenario><title>\u4e3c\u4e3d\u2200\u2222\u3c3d "
                                           "\u6f22\u5b57</title></scenario>");
    for (const bool little : {true, false}) {
        for (const bool mark : {true, false}) {
            const QByteArray document = utf16(text, little, mark);
            AttributeScan scan(0);
            EXPECT_TRUE(scan.feed(document)) << qPrintable(scan.message());
            EXPECT_EQ(readersMost(document), 0);
        }
    }
}

} // namespace
