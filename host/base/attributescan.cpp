// AttributeScan: the document's encoding found as the XML reader finds it, then a state machine
// over the markup, one step per code unit.
#include "base/attributescan.h"

#include <QSysInfo>
#include <QtGlobal>
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
#include <QStringDecoder>
#else
#include <QTextCodec>
#include <QTextDecoder>
#endif

// A decoder of the encoding a document names, the one the XML reader takes for the name.
struct AttributeScan::Decoder {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    explicit Decoder(const QByteArray& name) : decoder(name.constData()) {}
    bool valid() const {
        return decoder.isValid();
    }
    QString decode(const char* bytes, qint64 size) {
        // The decoder keeps the bytes of a character cut off at the end of one piece and completes
        // it with the next.
        return decoder(QByteArrayView(bytes, size));
    }
    QStringDecoder decoder;
#else
    explicit Decoder(const QByteArray& name) {
        // An unknown name leaves decoder null, which valid() reports; decode() must not be called
        // then.
        if (QTextCodec* codec = QTextCodec::codecForName(name))
            decoder.reset(codec->makeDecoder());
    }
    bool valid() const {
        return bool(decoder);
    }
    QString decode(const char* bytes, qint64 size) {
        return decoder->toUnicode(bytes, int(size));
    }
    std::unique_ptr<QTextDecoder> decoder;
#endif
};

namespace {

// An encoding's name as compared here: upper case, without "-" and "_".
QString plainName(const QString& name) {
    QString plain = name.toUpper();
    plain.remove('-');
    plain.remove('_');
    return plain;
}

bool isSpace(QChar c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The value of the encoding pseudo-attribute of an XML declaration's text ("xml version=..."),
// or empty.
QString encodingOf(const QString& declaration) {
    const QString key = QStringLiteral("encoding");
    int at = 0;
    while ((at = declaration.indexOf(key, at)) >= 0) {
        // White space in front is required, so that the end of a longer word such as "myencoding"
        // is not taken for the name.
        const bool apart = at > 0 && isSpace(declaration[at - 1]);
        int k = at + key.size();
        at = k;
        if (!apart)
            continue;
        while (k < declaration.size() && isSpace(declaration[k]))
            ++k;
        if (k >= declaration.size() || declaration[k] != '=')
            continue;
        ++k;
        while (k < declaration.size() && isSpace(declaration[k]))
            ++k;
        if (k >= declaration.size() || (declaration[k] != '"' && declaration[k] != '\''))
            continue;
        const int end = declaration.indexOf(declaration[k], k + 1);
        if (end < 0)
            return QString();
        return declaration.mid(k + 1, end - k - 1);
    }
    return QString();
}

} // namespace

AttributeScan::AttributeScan(int maxAttributes) : most(maxAttributes) {}

// Stands here because the unique_ptr to Decoder can be destroyed only where that type is complete.
AttributeScan::~AttributeScan() = default;

// The state carries over from call to call and nothing resets it, so a document needs an object of
// its own. After a refusal, further calls return false; after an unknown encoding, they return
// true without reading.
bool AttributeScan::feed(const char* bytes, qint64 size) {
    if (problem != None)
        return false;
    if (stopped)
        return true;
    if (form != Undecided)
        return feedUnits(bytes, size);
    // The reader decides on the first four bytes (and reads nothing of fewer).
    const qint64 take = qMin<qint64>(4 - head.size(), size);
    // With pieces of 3 and 5 bytes, the first gives head its 3 bytes and waits; the second gives
    // 1, and its other 4 are scanned after head.
    head.append(bytes, int(take));
    if (head.size() < 4)
        return true;
    const auto b = [this](int k) { return uchar(head[k]); };
    int skip = 0;
    QByteArray utf32;
    // The UTF-32 tests come first because their patterns begin like those of UTF-16: FF FE 00 00
    // would otherwise pass for the UTF-16 mark FF FE, and 3C 00 00 00 for a "<" in UTF-16LE.
    if ((b(0) == 0 && b(1) == 0 && b(2) == 0xfe && b(3) == 0xff) ||
        (b(0) == 0xff && b(1) == 0xfe && b(2) == 0 && b(3) == 0))
        utf32 = "UTF-32";
    else if (b(0) == 0x3c && b(1) == 0 && b(2) == 0 && b(3) == 0)
        utf32 = "UTF-32LE";
    else if (b(0) == 0 && b(1) == 0 && b(2) == 0 && b(3) == 0x3c)
        utf32 = "UTF-32BE";
    else if (b(0) == 0xfe && b(1) == 0xff)
        form = Utf16Be, skip = 2;
    else if (b(0) == 0xff && b(1) == 0xfe)
        form = Utf16Le, skip = 2;
    else if (b(0) == 0x3c && b(1) == 0)
        form = Utf16Le;
    else if (b(0) == 0 && b(1) == 0x3c)
        form = Utf16Be;
    else if (b(0) == 0xef && b(1) == 0xbb && b(2) == 0xbf)
        form = Bytes, skip = 3;
    else
        form = Bytes;
    byteOrderMark = skip > 0 || b(0) == 0xff || b(0) == 0xfe;
    // skip is still 0 in this case, so a mark reaches the "UTF-32" decoder, which takes the byte
    // order from it.
    if (!utf32.isEmpty()) {
        decoder = std::make_unique<Decoder>(utf32);
        decodedName = QString::fromLatin1(utf32);
        form = Decoded;
    }
    const QByteArray first = head.mid(skip);
    return feedUnits(first.constData(), first.size()) && feedUnits(bytes + take, size - take);
}

inline bool AttributeScan::passOver(char16_t c) {
    // The declaration's text has to be collected and line feeds move the line count, so both go to
    // step().
    if (inDeclaration || c == '\n')
        return false;
    bool plain = false;
    switch (state) {
    case Text:
        plain = c != '<';
        break;
    case StartTag:
        plain = c != '"' && c != '\'' && c != '>' && c != '=';
        break;
    case DoubleQuoted:
        plain = c != '"';
        break;
    case SingleQuoted:
        plain = c != '\'';
        break;
    case EndTag:
        plain = c != '>';
        break;
    // Comments, CDATA sections and instructions need run kept up to date, so step() sees all their
    // units.
    default:
        break;
    }
    // These are the counts step() would have made for the unit; without them the reported places
    // would shift.
    if (plain) {
        ++atColumn;
        ++units;
    }
    return plain;
}

bool AttributeScan::feedUnits(const char* bytes, qint64 size) {
    qint64 k = 0;
    while (k < size && !stopped) {
        bool switched = false;
        if (form == Decoded) {
            const QString text = decoder->decode(bytes + k, size - k);
            k = size;
            for (const QChar c : text)
                if (!step(c.unicode(), &switched))
                    return false;
        } else if (form == Bytes) {
            // The common case in one tight loop; a declaration may switch to decoding, or stop
            // the scan at an encoding the reader does not know.
            while (k < size && !stopped) {
                const char16_t c = uchar(bytes[k++]);
                if (passOver(c) || step(c, &switched))
                    continue;
                // A false without switched is a refusal. With it, k already stands behind the
                // declaration's ">", and the outer loop goes on from there with the new decoder.
                if (!switched)
                    return false;
                break;
            }
        } else {
            // A code unit may be split between two calls. In Utf16Le the bytes 3C 00 give 0x003C,
            // a "<"; in Utf16Be the bytes 00 3C do.
            if (!odd) {
                held = bytes[k++];
                odd = true;
                continue;
            }
            const uchar first = uchar(held), second = uchar(bytes[k++]);
            odd = false;
            const char16_t unit =
                form == Utf16Le ? char16_t(first | second << 8) : char16_t(first << 8 | second);
            if (!passOver(unit) && !step(unit, &switched))
                return false;
        }
    }
    return true;
}

bool AttributeScan::refuse(Problem what, qint64 line, qint64 column, const QString& text) {
    problem = what;
    problemLine = line;
    problemColumn = column;
    detail = text;
    return false;
}

bool AttributeScan::declared(bool* switched) {
    // The test for white space keeps an instruction such as "xml-stylesheet" from being read as
    // the declaration.
    if (!declaration.startsWith(QLatin1String("xml")) || declaration.size() < 4 ||
        !isSpace(declaration[3]))
        return true; // another instruction
    const QString name = encodingOf(declaration);
    if (name.isEmpty())
        return true;
    const QString plain = plainName(name);
    const bool wide = plain.startsWith(QLatin1String("UTF16")) ||
                      plain.startsWith(QLatin1String("UTF32")) ||
                      plain.startsWith(QLatin1String("UCS"));
    const auto disagrees = [this, &name](const QString& first) {
        return refuse(BadEncoding, 1, 1,
                      QStringLiteral("the XML declaration's encoding \"%1\" is not the one of "
                                     "the document's first bytes (%2)")
                          .arg(name, first));
    };
    const bool hostLittle = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    switch (form) {
    case Utf16Le:
    case Utf16Be: {
        const bool little = form == Utf16Le;
        const QString first = little ? QStringLiteral("UTF-16LE") : QStringLiteral("UTF-16BE");
        // The reader reads on in the named encoding: with a byte order mark, "UTF-16" reads
        // by the mark; without one, in the machine's byte order.
        const bool same =
            plain == (little ? QLatin1String("UTF16LE") : QLatin1String("UTF16BE")) ||
            (plain == QLatin1String("UTF16") && (byteOrderMark || little == hostLittle));
        // For example, 00 3C without a mark and the name "UTF-16" is refused on a little-endian
        // machine and taken on a big-endian one; with the mark FE FF it is taken on both.
        return same || disagrees(first);
    }
    case Decoded:
        // The name "UTF-32" fits both byte orders; another name has to match the decoder's own.
        return plainName(decodedName) == plain || plain == QLatin1String("UTF32") ||
               disagrees(decodedName);
    case Bytes:
    case Undecided:
        break;
    }
    if (plain == QLatin1String("UTF8"))
        return true;
    if (wide || byteOrderMark)
        return disagrees(QStringLiteral("UTF-8"));
    // The reader decodes what follows the declaration in the named encoding, which is read
    // alike up to there: its first bytes are ASCII.
    decoder = std::make_unique<Decoder>(name.toLatin1());
    if (!decoder->valid()) {
        stopped = true; // the reader refuses the unknown encoding itself
        return true;
    }
    decodedName = name;
    form = Decoded;
    *switched = true;
    // This false is no refusal: problem stays None, and switched tells feedUnits() to decode the
    // rest.
    return false;
}

bool AttributeScan::step(char16_t c, bool* switched) {
    // CR LF counts as one line, since the LF alone is counted. A column is one code unit, which is
    // a byte in UTF-8, so a two-byte letter there takes two columns.
    if (c == '\n') {
        ++atLine;
        atColumn = 0;
    } else {
        ++atColumn;
    }
    const qint64 unit = units++;
    if (inDeclaration) {
        // run still tells of the unit before c, so this finds "?>". The "?" was collected by then:
        // the text xml version="1.0"? loses its last character below.
        if (state == Instruction && !(c == '>' && run == 1)) {
            // The bound keeps an instruction that is never closed from being collected to the
            // document's end.
            if (declaration.size() < maxDeclaration)
                declaration += QChar(c);
            else if (declaration.startsWith(QLatin1String("xml")))
                return refuse(LongDeclaration, 1, 1);
            else {
                inDeclaration = false; // another instruction
                declaration.clear();
            }
        } else {
            inDeclaration = false;
            declaration.chop(1); // its "?"
        }
    }
    switch (state) {
    case Text:
        if (c == '<') {
            state = TagOpen;
            // Kept because the excess shows only further on in the tag, while the report points at
            // its "<".
            tagLine = atLine;
            tagColumn = atColumn;
        }
        break;
    case TagOpen:
        state = c == '!' ? Bang : c == '?' ? Instruction : c == '/' ? EndTag : StartTag;
        count = 0;
        run = 0;
        // Units count from 0, so unit 1 means that "<?" opens the document, the one place where
        // XML allows its declaration.
        inDeclaration = state == Instruction && unit == 1;
        break;
    // With most at 2, the tag's a="1" b="x=y" c="3" is refused at the "=" after c: the one inside
    // x=y is passed over in DoubleQuoted and not counted.
    case StartTag:
        if (c == '"') {
            state = DoubleQuoted;
        } else if (c == '\'') {
            state = SingleQuoted;
        } else if (c == '>') {
            state = Text;
        } else if (c == '=' && ++count > most) {
            return refuse(Crowded, tagLine, tagColumn);
        }
        break;
    case DoubleQuoted:
    case SingleQuoted:
        if (c == (state == DoubleQuoted ? '"' : '\''))
            state = StartTag;
        break;
    case EndTag:
        if (c == '>')
            state = Text;
        break;
    case Bang:
        state = c == '-' ? BangDash : c == '[' ? CdataHead : Declaration;
        break;
    case BangDash:
        state = c == '-' ? Comment : Declaration;
        break;
    case Comment:
        // run is tested before it is updated, so it counts the dashes in front of c. The opening
        // dashes are not in it, so "<!-->" stays open, while "--->" closes with run at 3.
        if (c == '>' && run >= 2)
            state = Text;
        run = c == '-' ? run + 1 : 0;
        break;
    case CdataHead:
        if (c == '[')
            state = Cdata;
        break;
    case Cdata:
        if (c == '>' && run >= 2)
            state = Text;
        run = c == ']' ? run + 1 : 0;
        break;
    case Instruction:
        if (c == '>' && run == 1) {
            state = Text;
            // The code above has cleared inDeclaration for this same unit. Text is left in
            // declaration only when this instruction opened the document.
            if (!inDeclaration && !declaration.isEmpty()) {
                const bool fine = declared(switched);
                declaration.clear();
                return fine;
            }
        }
        run = c == '?' ? 1 : 0;
        break;
    case Declaration:
        // Only the document type declaration is read here; its quoted parts are the external
        // identifier's, which hold neither "[" nor markup.
        if (c == '"' || c == '\'') {
            // A quoted identifier may hold a ">", which must not end the declaration.
            quote = c;
            state = DeclarationQuoted;
        } else if (c == '[') {
            return refuse(InternalSubset, atLine, atColumn);
        } else if (c == '>') {
            state = Text;
        }
        break;
    case DeclarationQuoted:
        if (c == quote)
            state = Declaration;
        break;
    }
    return true;
}

bool AttributeScan::scan(QIODevice* device) {
    const qint64 start = device->pos();
    char block[65536];
    bool within = true;
    for (;;) {
        const qint64 got = device->read(block, sizeof block);
        if (got <= 0)
            break;
        if (!feed(block, got)) {
            within = false;
            break;
        }
    }
    // Both ways out of the loop come here, so that a reader can start at the same place
    // afterwards; the device has to be one that can seek.
    device->seek(start);
    return within;
}

QString AttributeScan::message() const {
    // None shares the last text with Crowded, so the message has a meaning only after a refusal.
    switch (problem) {
    case InternalSubset:
        return QStringLiteral("a document type declaration with an internal subset (\"[\"): "
                              "its entity and attribute declarations are not read");
    case BadEncoding:
        return detail;
    case LongDeclaration:
        return QStringLiteral("an XML declaration longer than %1 characters").arg(maxDeclaration);
    case Crowded:
    case None:
        break;
    }
    return QStringLiteral("an element with more than %1 attributes (--max-attributes)").arg(most);
}
