// Numbers read from the fixed columns of DEM records: integers, samples, reals in E or D form.
#ifndef DEMFIELDS_H
#define DEMFIELDS_H

#include <cstdint>
#include <cstring>

#include "demlayout.h"

namespace demfields {

inline bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Text to int over a fixed field of at most nine characters: leading blanks are skipped and
// the number ends at the first character that cannot continue it; no number gives 0. Inline:
// the sample reader falls back on it inside the reading loop.
inline int fieldInt(const char* text, int width) {
    int k = 0;
    while (k < width && isBlank(text[k]))
        ++k;
    bool negative = false;
    if (k < width && (text[k] == '+' || text[k] == '-'))
        negative = text[k++] == '-';
    int value = 0;
    while (k < width && isDigit(text[k]))
        value = value * 10 + (text[k++] - '0');
    return negative ? -value : value;
}

inline int fieldInt(const char* record, demlayout::Field field) {
    return fieldInt(record + field.offset, field.width);
}

// Text to double over a fixed field, by the same rules. The exponent may be written with E
// or, as the standard's Fortran writers do, with D: "3.000000D+01" is 30. Read in the C
// locale whatever the process's locale says.
double fieldReal(const char* text, int width);

inline double fieldReal(const char* record, demlayout::Field field) {
    return fieldReal(record + field.offset, field.width);
}

// Reads a sample field of six characters. Nearly always it holds blanks, an optional minus
// and digits up to its end; such a field is read two characters at a time from a table of
// every pair. Any other text goes the general way of fieldInt, with the same result.
class SampleReader {
  public:
    SampleReader();

    // Inline, as the reader calls it for every sample.
    int read(const char* text) const {
        std::uint16_t keys[3];
        std::memcpy(keys, text, sizeof keys);
        const Pair p0 = pairs[keys[0]], p1 = pairs[keys[1]], p2 = pairs[keys[2]];
        const int shape = shapes[(p0.kind * KINDS + p1.kind) * KINDS + p2.kind];
        if (shape == GENERAL)
            return fieldInt(text, demlayout::SAMPLE_WIDTH);
        const int value = p0.value * 10000 + p1.value * 100 + p2.value;
        return shape == NEGATIVE ? -value : value;
    }

  private:
    static_assert(demlayout::SAMPLE_WIDTH == 6, "the table reads a sample as three pairs");
    enum Kind : std::uint8_t { BLANKS, BLANK_DIGIT, DIGITS, BLANK_MINUS, MINUS_DIGIT, OTHER };
    enum Shape : std::uint8_t { GENERAL, POSITIVE, NEGATIVE };
    static const int KINDS = 6;
    struct Pair {
        std::int8_t value;
        Kind kind;
    };
    Pair pairs[65536];
    Shape shapes[KINDS * KINDS * KINDS];
};

// The one reader of the process, its table built on first use. Inline, so that the reading
// loop addresses the table directly.
inline const SampleReader& sampleReader() {
    static const SampleReader reader;
    return reader;
}

} // namespace demfields

#endif
