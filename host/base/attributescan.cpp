// AttributeScan: a state machine over the markup, one step per byte.
#include "base/attributescan.h"

bool AttributeScan::feed(const char* bytes, qint64 size) {
    if (crowded)
        return false;
    for (qint64 k = 0; k < size; ++k) {
        const char c = bytes[k];
        if (c == '\0')
            continue;
        if (c == '\n') {
            ++atLine;
            atColumn = 0;
        } else {
            ++atColumn;
        }
        switch (state) {
        case Text:
            if (c == '<') {
                state = TagOpen;
                tagLine = atLine;
                tagColumn = atColumn;
            }
            break;
        case TagOpen:
            state = c == '!' ? Bang : c == '?' ? Instruction : c == '/' ? EndTag : StartTag;
            count = 0;
            run = 0;
            break;
        case StartTag:
            if (c == '"') {
                state = DoubleQuoted;
            } else if (c == '\'') {
                state = SingleQuoted;
            } else if (c == '>') {
                state = Text;
            } else if (c == '=' && ++count > most) {
                crowded = true;
                return false;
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
            depth = 0;
            break;
        case BangDash:
            state = c == '-' ? Comment : Declaration;
            break;
        case Comment:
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
            if (c == '>' && run == 1)
                state = Text;
            run = c == '?' ? 1 : 0;
            break;
        case Declaration:
            if (c == '"' || c == '\'') {
                quote = c;
                state = DeclarationQuoted;
            } else if (c == '[') {
                ++depth;
            } else if (c == ']') {
                depth = depth > 0 ? depth - 1 : 0;
            } else if (c == '>' && depth == 0) {
                state = Text;
            }
            break;
        case DeclarationQuoted:
            if (c == quote)
                state = Declaration;
            break;
        }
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
    device->seek(start);
    return within;
}

QString AttributeScan::message() const {
    return QStringLiteral("an element with more than %1 attributes (--max-attributes)").arg(most);
}
