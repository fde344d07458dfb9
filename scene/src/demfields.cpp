// Numbers read from the fixed columns of DEM records.
#include "demfields.h"

#include "numberform.h"

namespace demfields {

// The value starts at 0, which is what the caller gets when no number is stored into it.
double fieldReal(const char* text, int width) {
    double value = 0;
    numberform::leading(text, width, numberform::E_OR_D, &value);
    return value;
}

// Builds both tables that read() indexes: pairs by two raw characters, shapes by the kinds of
// three pairs.
SampleReader::SampleReader() {
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            Pair pair = {0, OTHER};
            if (a == ' ' && b == ' ')
                pair = {0, BLANKS};
            else if (a == ' ' && isDigit(char(b)))
                pair = {std::int8_t(b - '0'), BLANK_DIGIT};
            else if (isDigit(char(a)) && isDigit(char(b)))
                pair = {std::int8_t((a - '0') * 10 + b - '0'), DIGITS};
            else if (a == ' ' && b == '-')
                pair = {0, BLANK_MINUS};
            else if (a == '-' && isDigit(char(b)))
                pair = {std::int8_t(b - '0'), MINUS_DIGIT};
            // The key is copied from memory just as read() copies it, so the indices agree in
            // either byte order.
            const char text[2] = {char(a), char(b)};
            std::uint16_t key;
            std::memcpy(&key, text, sizeof key);
            pairs[key] = pair;
        }
    }
    // Which sequences of three pairs are blanks, an optional minus and digits to the end.
    for (int shape = 0; shape < KINDS * KINDS * KINDS; ++shape) {
        // Base-6 digits, first pair foremost, matching read(): "  -123" has kinds 0, 4, 2, so
        // shape 26, and gives -(1 * 100 + 23).
        const int kinds[3] = {shape / (KINDS * KINDS), shape / KINDS % KINDS, shape % KINDS};
        enum { LEADING, SIGNED, NUMBER } state = LEADING;
        bool negative = false, plain = true;
        for (int kind : kinds) {
            if (kind == DIGITS && state != LEADING) {
                state = NUMBER;
            } else if (kind == DIGITS || kind == BLANK_DIGIT) {
                // A blank after a number or sign ends the field for fieldInt: "12 345" is 12,
                // whereas the pair weights would give 120345.
                plain = plain && state == LEADING;
                state = NUMBER;
            } else if (kind == BLANKS) {
                plain = plain && state == LEADING;
            } else if (kind == BLANK_MINUS || kind == MINUS_DIGIT) {
                plain = plain && state == LEADING;
                negative = true;
                state = kind == BLANK_MINUS ? SIGNED : NUMBER;
            } else {
                plain = false;
            }
        }
        // A sign still without digits goes to fieldInt; an all-blank field stays LEADING and
        // counts as POSITIVE with value 0.
        shapes[shape] = !plain || state == SIGNED ? GENERAL : negative ? NEGATIVE : POSITIVE;
    }
}

} // namespace demfields
