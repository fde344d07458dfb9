// One conversion of text to number: the forms read and their values.
#include "numberform.h"

#include <QByteArray>
#include <cmath>
#include <limits>

#include "floatrange.h"

namespace numberform {

namespace {

// Going through unsigned char keeps a byte above 127 in the range 128 to 255; a negative char
// would otherwise widen to a ushort such as 0xFFE9.
inline ushort code(char c) {
    return static_cast<unsigned char>(c);
}
inline ushort code(QChar c) {
    return c.unicode();
}

inline bool isBlank(ushort c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline bool isDigit(ushort c) {
    return c >= '0' && c <= '9';
}

// Whether text at k begins with word (lower case), in any case.
template <typename Char> bool startsWithWord(const Char* text, int size, int k, const char* word) {
    for (; *word; ++word, ++k) {
        if (k >= size)
            return false;
        const ushort c = code(text[k]);
        // The word's letters are lower case, so the offset gives the capital: 'n' is 110 - 97 + 65
        // = 78, 'N'.
        if (c != ushort(*word) && c != ushort(*word - 'a' + 'A'))
            return false;
    }
    return true;
}

// Returns the index just after the number, or 0 for none. The index k only moves past characters
// known to belong to the number, so an incomplete tail is left to the caller.
template <typename Char>
int readLeading(const Char* text, int size, Exponent exponent, double* value) {
    *value = 0;
    int k = 0;
    while (k < size && isBlank(code(text[k])))
        ++k;
    bool negative = false;
    if (k < size && (code(text[k]) == '+' || code(text[k]) == '-'))
        negative = code(text[k++]) == '-';

    if (startsWithWord(text, size, k, "nan")) {
        *value = std::numeric_limits<double>::quiet_NaN();
        return k + 3;
    }
    if (startsWithWord(text, size, k, "inf")) {
        const double infinity = std::numeric_limits<double>::infinity();
        *value = negative ? -infinity : infinity;
        // The longer word is tried second, so "infinit" still reads as "inf" and leaves "init"
        // unread.
        return startsWithWord(text, size, k, "infinity") ? k + 8 : k + 3;
    }

    // The decimal form, copied as ASCII for the conversion.
    QByteArray token;
    token.reserve(32);
    if (negative)
        token += '-';
    int digits = 0;
    for (; k < size && isDigit(code(text[k])); ++k, ++digits)
        token += char(code(text[k]));
    if (k < size && code(text[k]) == '.') {
        int after = k + 1;
        QByteArray fraction(".");
        for (; after < size && isDigit(code(text[after])); ++after, ++digits)
            fraction += char(code(text[after]));
        // The digits on both sides of the point count together: "5." and ".5" keep their point,
        // while a lone "." has none and is refused below.
        if (digits > 0) {
            token += fraction;
            k = after;
        }
    }
    // Returns 0 rather than k, so blanks or a sign already passed do not look like a number.
    if (digits == 0)
        return 0;
    if (k < size) {
        const ushort e = code(text[k]);
        if (e == 'e' || e == 'E' || (exponent == E_OR_D && (e == 'd' || e == 'D'))) {
            int m = k + 1;
            QByteArray power("e");
            if (m < size && (code(text[m]) == '+' || code(text[m]) == '-'))
                power += char(code(text[m++]));
            // The exponent is taken only when a digit follows: "2em" gives 2 and stops at the "e".
            // A "D" goes into the token as "e", so "3.0D+01" is converted as "3.0e+01".
            if (m < size && isDigit(code(text[m]))) {
                for (; m < size && isDigit(code(text[m])); ++m)
                    power += char(code(text[m]));
                token += power;
                k = m;
            }
        }
    }
    bool ok = false;
    double converted = token.toDouble(&ok);
    // The token is a number, so a failed conversion is one out of double's range: too small
    // (a negative exponent) is 0, too large infinite. Qt versions differ in what they return
    // then, so the value is set here.
    if (!ok) {
        const int e = token.indexOf('e');
        const bool tooSmall = e >= 0 && e + 1 < token.size() && token[e + 1] == '-';
        converted = tooSmall ? 0 : (negative ? -1 : 1) * std::numeric_limits<double>::infinity();
    }
    *value = negative && converted == 0 ? -0.0 : converted;
    return k;
}

template <typename Char> double readWhole(const Char* text, int size, bool* ok) {
    double value = 0;
    int k = readLeading(text, size, E_ONLY, &value);
    // Noted before the trailing blanks are skipped; a text of blanks alone would otherwise reach
    // size with k above 0 and pass as a number.
    const bool number = k > 0;
    while (k < size && isBlank(code(text[k])))
        ++k;
    const bool whole = number && k == size;
    if (ok)
        *ok = whole;
    // A number followed by other text gives 0, not its leading part: "12abc" is 0 here, while
    // leading() reads 12.
    return whole ? value : 0;
}

} // namespace

int leading(const char* text, int size, Exponent exponent, double* value) {
    return readLeading(text, size, exponent, value);
}

int leading(const QChar* text, int size, Exponent exponent, double* value) {
    return readLeading(text, size, exponent, value);
}

double toDouble(const QChar* text, int size, bool* ok) {
    return readWhole(text, size, ok);
}

double toDouble(const QString& text, bool* ok) {
    return readWhole(text.constData(), text.size(), ok);
}

float toFloat(const QChar* text, int size) {
    // Without an ok flag the caller cannot tell a text that is no number from a written zero.
    return narrowToFloat(readWhole(text, size, nullptr));
}

float toFloat(const QString& text) {
    return narrowToFloat(toDouble(text));
}

} // namespace numberform
