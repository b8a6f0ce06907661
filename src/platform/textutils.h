#pragma once
// Text, hex and option-list helpers used wherever texts from lang.ini, the settings image
// or the version list are turned into the shapes the program works with.
#include "platform/usertext.h"

#include <QString>
#include <QStringList>
#include <cstddef>

class QComboBox;

// 0-15 for 0-9, A-F, a-f; -1 for anything else.
int HexDigitToInt(char c);

// Hex text (two digits per byte, high nibble first) into `out` of `capacity` bytes.
// Returns the number of bytes written; -1 for a text shorter than two characters or at the
// first bad digit (earlier bytes stay written); -2 for an odd length; -3 when the bytes
// would not fit into `capacity` (nothing written).
int HexToBytes(const char *text, unsigned char *out, std::size_t capacity);
int HexToBytes(const QString &text, unsigned char *out, std::size_t capacity);

// True when every character is a hex digit (also for an empty text).
bool IsHexText(const QString &text);

// Upper-case hex of `count` bytes into `out` (2 * count + 1 characters, NUL-terminated);
// returns 2 * count.
int BytesToHex(const unsigned char *data, int count, char *out);
QString BytesToHex(const unsigned char *data, int count);

// Splits at `delimiter`. One character: strict delimiting with double-quote quoting, a
// trailing delimiter giving a final empty piece (limit ignored). Longer delimiters cut from
// the left; limit > 0 caps and pads the pieces to exactly `limit`, limit 0 drops trailing
// empty pieces, limit < 0 keeps them.
QStringList SplitText(const QString &delimiter, const QString &text, int limit);

// Expands an option list: "|" entries, ranges "start-end/step" written out with one decimal
// ("1-3/0.5" gives 1.0 1.5 2.0 2.5 3.0) in 32-bit float arithmetic, "." as decimal separator.
// A malformed range (no number, no step, a step of zero or less, more than
// kMaxExpandedValues values) gives an empty list and a message in *error.
constexpr int kMaxExpandedValues = 10000;
QStringList ExpandValueList(const QString &text, UserText *error = nullptr);

// A number written with "." or "," as its decimal separator, blanks around it allowed; false
// (and *out untouched) for anything else or a value that is not finite.
bool ParseDecimal(const QString &text, double *out);

// Blanks and control characters removed at both ends.
QString TrimControls(const QString &text);

// Index of the first entry holding "(*)", else 0.
int FindDefaultIndex(const QStringList &list);
