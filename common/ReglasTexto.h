#pragma once
// Text rules the records and the readers share: fixed-width fields and the
// integer a text starts with. Two readers of that integer exist, each with the
// stop rule of the routine it stands for.
#include <QString>

// Exactly ancho characters: texto cut, or padded with blanks on the right.
// Counted in characters, not UTF-16 units: a character outside the Basic
// Multilingual Plane counts once and is never cut in half.
QString texto_fijo(const QString& texto, int ancho);

// Both readers take an optional sign, then decimal digits, or hexadecimal ones
// after "$", "x" or "0x"; only ASCII digits count.

// Blanks (only spaces) skipped first. Reading stops at the first other character,
// or before a digit once the value has passed kTopeDecimal (kTopeHexadecimal);
// a stopped reading drops the sign.
constexpr qint64 kTopeDecimal = 214748364;
constexpr qint64 kTopeHexadecimal = 268435455;
qint64 valor_numerico_inicial(const QString& texto);

// Characters of code 32 or less skipped first. Reading stops before a digit that
// would pass 2147483647 (2147483648 after "-", 0xFFFFFFFF in hexadecimal), keeping the sign, which a
// hexadecimal value takes modulo 2^32.
int entero_inicial_xml(const QString& texto);
