// One conversion of text to number for vector texts, definition numbers and DEM header reals.
#ifndef NUMBERFORM_H
#define NUMBERFORM_H

#include <QChar>
#include <QString>

namespace numberform {

// Whether an exponent may be written with D as well as E, as Fortran writers of DEM headers
// do ("3.000000D+01").
enum Exponent { E_ONLY, E_OR_D };

// The forms read, after blanks (space, tab, CR, LF, VT, FF) and an optional "+" or "-":
// - a decimal number: digits with an optional point and fraction, or a point and digits,
//   then an optional exponent (E or e, and D or d where allowed, an optional sign and
//   digits), converted with correct rounding whatever the locale; a value beyond double's
//   range is ±infinity, one too small for it ±0;
// - "inf" or "infinity", in any case: ±infinity;
// - "nan", in any case, whatever its sign: NaN.
// Hexadecimal ("0x10") and every other text is not a number.

// Reads the number that text begins with and returns the characters it takes, blanks before
// it included; 0, with *value 0, when text begins with no number.
int leading(const char* text, int size, Exponent exponent, double* value);
int leading(const QChar* text, int size, Exponent exponent, double* value);

// A whole text as one number, blanks around it allowed; a text that is not one number gives
// 0, and *ok false when ok is given.
double toDouble(const QChar* text, int size, bool* ok = nullptr);
double toDouble(const QString& text, bool* ok = nullptr);

// The same narrowed to float: finite values beyond float's range become ±infinity.
float toFloat(const QChar* text, int size);
float toFloat(const QString& text);

} // namespace numberform

#endif
