// AttributeScan: finds an element with too many attributes in one linear pass over the bytes.
#ifndef ATTRIBUTESCAN_H
#define ATTRIBUTESCAN_H

#include <QByteArray>
#include <QIODevice>
#include <QString>

// The attributes one element may have in the documents the host checks, unless
// --max-attributes says otherwise.
const int defaultMaxAttributes = 1000;

// Counts the attributes of each start tag (the "=" signs outside quoted values) while
// passing over text, comments, CDATA sections, processing instructions and the document type
// declaration, before an XML reader sees the document: Qt's reader takes time quadratic in
// the number of attributes of one element. Bytes may come in pieces; a NUL byte is passed
// over, so that the ASCII markup of a UTF-16 document is counted too.
class AttributeScan {
  public:
    explicit AttributeScan(int maxAttributes) : most(maxAttributes) {}

    // Scans the next bytes; false once an element has more than the most attributes.
    bool feed(const char* bytes, qint64 size);
    bool feed(const QByteArray& bytes) { return feed(bytes.constData(), bytes.size()); }
    // Scans what device holds from its current position to its end, then seeks back there.
    bool scan(QIODevice* device);

    // Where the crowded element's tag starts (from 1), and the problem as a text.
    qint64 line() const { return tagLine; }
    qint64 column() const { return tagColumn; }
    QString message() const;

  private:
    enum State {
        Text,
        TagOpen,
        StartTag,
        DoubleQuoted,
        SingleQuoted,
        EndTag,
        Bang,
        BangDash,
        Comment,
        CdataHead,
        Cdata,
        Instruction,
        Declaration,
        DeclarationQuoted
    };

    int most;
    State state = Text;
    int count = 0;  // attributes of the current start tag
    int run = 0;    // "-" or "]" just before, "?" for an instruction
    int depth = 0;  // "[" of the document type declaration
    char quote = 0; // the quote a declaration's value ends at
    qint64 atLine = 1, atColumn = 0;
    qint64 tagLine = 0, tagColumn = 0;
    bool crowded = false;
};

#endif
