// Tests of the linear count of attributes per element that the host makes before reading XML.
#include <QBuffer>
#include <QByteArray>
#include <gtest/gtest.h>

#include "casename.h"
#include "base/attributescan.h"

namespace {

// Attributes a0="0" a1="1" ..., each after a blank.
QByteArray attributes(int count) {
    QByteArray text;
    for (int k = 0; k < count; ++k)
        text += " a" + QByteArray::number(k) + "=\"" + QByteArray::number(k) + "\"";
    return text;
}

// Little-endian UTF-16 of ASCII text.
QByteArray utf16(const QByteArray& text) {
    QByteArray bytes("\xff\xfe", 2);
    for (const char c : text)
        bytes += QByteArray(1, c) + QByteArray(1, '\0');
    return bytes;
}

struct ScanCase {
    const char* name;
    QByteArray document;
    int most;
    bool crowded;
    qint64 line; // of the crowded element's "<"
    qint64 column;
};

// clang-format off
const ScanCase scanCases[] = {
    {"AtTheLimit",                    "<a" + attributes(3) + "/>", 3, false, 0, 0},
    {"OverTheLimit",                  "<a" + attributes(4) + "/>", 3, true, 1, 1},
    {"TheSecondElementOverTheLimit",  "<r x='1'>\n  <a" + attributes(4) + ">t</a></r>", 3, true, 2, 3},
    {"EqualSignsInQuotedValues",      "<a x=\"=\" y='==' z=\"'='\"/>", 3, false, 0, 0},
    {"QuotesOfTheOtherKindInValues",  "<a x=\"'\" y='\"' z=\"\" w=''/>", 3, true, 1, 1},
    {"EqualSignsInText",              "<r>a=b=c=d=e</r>", 0, false, 0, 0},
    {"EqualSignsInAComment",          "<r><!-- a=1 b=2 c=3 d=4 -- > --></r>", 0, false, 0, 0},
    {"AfterAComment",                 "<!-- x -->\n<a b='1' c='2'/>", 1, true, 2, 1},
    {"EqualSignsInCdata",             "<r><![CDATA[<a b=1 c=2 d=3>]]]></r>", 0, false, 0, 0},
    {"EqualSignsInAnInstruction",     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>", 0, false, 0, 0},
    {"EqualSignsInTheDocumentType",   "<!DOCTYPE r [<!ENTITY e \"a=b>c\"> <!ATTLIST r x CDATA 'y=z'>]><r/>", 0, false, 0, 0},
    {"AfterTheDocumentType",          "<!DOCTYPE r [<!ENTITY e 'v'>]>\n<r a='1'/>", 0, true, 2, 1},
    {"EndTagsCountNothing",           "<r></r></r a=b c=d>", 0, false, 0, 0},
    {"Utf16",                         utf16("<r" + attributes(4) + "/>"), 3, true, 1, 3},
    {"AHundredThousand",              "<scenario><object" + attributes(100000) + "/></scenario>", 1000, true, 1, 11},
};
// clang-format on

class AttributeScans : public ::testing::TestWithParam<ScanCase> {};

TEST_P(AttributeScans, FindTheFirstElementWithTooManyAttributes) {
    const ScanCase& c = GetParam();
    AttributeScan whole(c.most);
    EXPECT_EQ(!whole.feed(c.document), c.crowded);
    if (c.crowded) {
        EXPECT_EQ(whole.line(), c.line);
        EXPECT_EQ(whole.column(), c.column);
    }
    // The same, byte by byte, and from a device, which is left where it was.
    AttributeScan pieces(c.most);
    bool within = true;
    for (int k = 0; k < c.document.size() && within; ++k)
        within = pieces.feed(c.document.constData() + k, 1);
    EXPECT_EQ(!within, c.crowded);
    EXPECT_EQ(pieces.line(), whole.line());
    EXPECT_EQ(pieces.column(), whole.column());
    QByteArray bytes = c.document;
    QBuffer device(&bytes);
    ASSERT_TRUE(device.open(QIODevice::ReadOnly));
    AttributeScan scanned(c.most);
    EXPECT_EQ(!scanned.scan(&device), c.crowded);
    EXPECT_EQ(device.pos(), 0);
}

INSTANTIATE_TEST_SUITE_P(Table, AttributeScans, ::testing::ValuesIn(scanCases), CaseName());

} // namespace
