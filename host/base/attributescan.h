// AttributeScan: finds an element with too many attributes in one linear pass over a document.
#ifndef ATTRIBUTESCAN_H
#define ATTRIBUTESCAN_H

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <memory>

// The attributes one element may have in the documents the host checks, unless
// --max-attributes says otherwise.
const int defaultMaxAttributes = 1000;

// Counts the attributes of each start tag (the "=" signs outside quoted values) while passing
// over text, comments, CDATA sections, processing instructions and the document type
// declaration, before an XML reader sees the document: Qt's reader takes time quadratic in the
// number of attributes of one element. The count is exact for every document the reader
// takes because the scan reads the document as the reader does:
// - in its encoding, chosen as the reader chooses it (the first bytes, then the XML
//   declaration): UTF-8 byte by byte, UTF-16 by code units, any other encoding decoded first;
//   a declaration whose encoding disagrees with the first bytes is refused;
// - without an internal subset in the document type declaration, which is refused: its
//   entities could bring elements and attributes in, and expand far beyond the document.
// Bytes may come in pieces.
class AttributeScan {
  public:
    explicit AttributeScan(int maxAttributes);
    ~AttributeScan();

    // Scans the next bytes; false once the document is refused (see message()).
    bool feed(const char* bytes, qint64 size);
    bool feed(const QByteArray& bytes) { return feed(bytes.constData(), bytes.size()); }
    // Scans what device holds from its current position to its end, then seeks back there.
    bool scan(QIODevice* device);

    // Where the refused part starts (from 1): the crowded element's tag, the internal subset's
    // "[", the XML declaration; and the problem as a text.
    qint64 line() const { return problemLine; }
    qint64 column() const { return problemColumn; }
    QString message() const;

    // The longest XML declaration read, in characters.
    static const int maxDeclaration = 4096;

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
    // How bytes become code units.
    enum Form { Undecided, Bytes, Utf16Le, Utf16Be, Decoded };
    enum Problem { None, Crowded, InternalSubset, BadEncoding, LongDeclaration };
    struct Decoder;

    bool feedUnits(const char* bytes, qint64 size);
    // Passes over a unit that changes nothing but the place, as most units do; false when
    // step() has to look at it.
    bool passOver(char16_t c);
    // One code unit; false when the document is refused, or when the XML declaration has
    // changed how the bytes after it read (then *switched is set).
    bool step(char16_t c, bool* switched);
    // The XML declaration has ended: refuses an encoding that disagrees, or decodes the
    // bytes after it in the encoding it names.
    bool declared(bool* switched);
    bool refuse(Problem what, qint64 line, qint64 column, const QString& detail = QString());

    int most;
    State state = Text;
    int count = 0;      // attributes of the current start tag
    int run = 0;        // "-" or "]" just before, "?" for an instruction
    char16_t quote = 0; // the quote a declaration's value ends at
    qint64 atLine = 1, atColumn = 0;
    qint64 tagLine = 0, tagColumn = 0;
    qint64 problemLine = 0, problemColumn = 0;
    Problem problem = None;
    QString detail;

    Form form = Undecided;
    QByteArray head; // the first bytes, until the form is known
    bool byteOrderMark = false;
    bool odd = false; // UTF-16: the first byte of a code unit is held
    char held = 0;
    bool stopped = false; // an encoding the reader does not know: it refuses the document
    qint64 units = 0;     // code units so far
    bool inDeclaration = false;
    QString declaration; // the XML declaration's text after "<?"
    std::unique_ptr<Decoder> decoder;
    QString decodedName; // the encoding the decoder reads
};

#endif
