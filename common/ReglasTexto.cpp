/*
 * Cuts or pads a text to a fixed count of characters, and reads the integer a text begins with
 * under two stop rules. inicio_numero and valor_digito are shared by both readers. inicio_numero
 * finds the sign, the base and where the first digit stands. valor_digito maps one character to
 * its digit value in that base, or -1, which ends each reading loop.
 */
#include "ReglasTexto.h"

namespace {
// Where the digits of a number begin, after its sign and base prefix.
struct InicioNumero {
    qsizetype digitos;
    bool negativo;
    int base;
};

// The sign is taken only when one is there. A lone "$", "x" or "X", or a "0" followed by "x",
// marks hexadecimal. For example, "-0x1F" read from 0 gives digits at 3, negative, base 16. A "0"
// followed by anything else is left as a decimal digit.
InicioNumero inicio_numero(const QString& texto, qsizetype i)
{
    const auto es = [&texto](qsizetype at, char c) { return at < texto.size() && texto[at] == QLatin1Char(c); };
    bool negativo = false;
    if (es(i, '+') || es(i, '-'))
        negativo = texto[i++] == QLatin1Char('-');
    if (es(i, '$') || es(i, 'x') || es(i, 'X'))
        return {i + 1, negativo, 16};
    if (es(i, '0') && (es(i + 1, 'x') || es(i + 1, 'X')))
        return {i + 2, negativo, 16};
    return {i, negativo, 10};
}

int valor_digito(QChar c, int base)
{
    const char16_t u = c.unicode();
    const int valor = (u >= u'0' && u <= u'9')                 ? u - u'0'
                      : (base == 16 && u >= u'a' && u <= u'f') ? u - u'a' + 10
                      : (base == 16 && u >= u'A' && u <= u'F') ? u - u'A' + 10
                                                               : -1;
    // A decimal digit at or above the base is refused, and letters only get a value in base 16, so
    // any other character gives -1.
    return valor < base ? valor : -1;
}
}  // namespace

QString texto_fijo(const QString& texto, int ancho)
{
    // The UTF-16 units of the characters that fit, a pair taken whole.
    qsizetype unidades = 0;
    int caracteres = 0;
    // Each pass takes one character, and a surrogate pair advances one extra unit. For example,
    // "a😀b" with ancho 2 stops at 3 units and 2 characters.
    for (; unidades < texto.size() && caracteres < ancho; ++unidades, ++caracteres)
        if (texto[unidades].isHighSurrogate() && unidades + 1 < texto.size() && texto[unidades + 1].isLowSurrogate())
            ++unidades;
    // A text of its width already is shared, not copied.
    if (unidades == texto.size() && caracteres == ancho)
        return texto;
    QString fijo;
    // The padding is ancho minus the characters kept. A zero or negative ancho keeps nothing and
    // adds nothing, giving an empty text.
    fijo.reserve(unidades + qMax(ancho - caracteres, 0));
    fijo.append(texto.constData(), unidades);
    fijo.resize(unidades + qMax(ancho - caracteres, 0), QLatin1Char(' '));
    return fijo;
}

qint64 valor_numerico_inicial(const QString& texto)
{
    qsizetype i = 0;
    while (i < texto.size() && texto[i] == QLatin1Char(' '))
        ++i;
    const InicioNumero inicio = inicio_numero(texto, i);
    const qint64 tope = inicio.base == 10 ? kTopeDecimal : kTopeHexadecimal;
    qint64 valor = 0;
    for (i = inicio.digitos; i < texto.size(); ++i) {
        const int digito = valor_digito(texto[i], inicio.base);
        // The check comes before the multiply. For example, "2147483650" reaches 214748365 after
        // nine digits, passes 214748364, and stops there unsigned, without its last digit.
        if (digito < 0 || valor > tope)
            return valor;
        valor = valor * inicio.base + digito;
    }
    return inicio.negativo ? -valor : valor;
}

int entero_inicial_xml(const QString& texto)
{
    qsizetype i = 0;
    while (i < texto.size() && texto[i].unicode() <= 32)
        ++i;
    const InicioNumero inicio = inicio_numero(texto, i);
    // Every 32-bit value reads exactly, -2147483648 included.
    const quint64 limite = inicio.base == 16 ? 0xFFFFFFFFu : inicio.negativo ? 2147483648u : 2147483647u;
    quint64 valor = 0;
    int digito;
    // The digit is computed inside the condition, so the first non-digit character ends the loop.
    for (i = inicio.digitos; i < texto.size() && (digito = valor_digito(texto[i], inicio.base)) >= 0; ++i) {
        const quint64 siguiente = valor * inicio.base + digito;
        // Unlike valor_numerico_inicial, a stop here keeps the value read so far and its sign.
        if (siguiente > limite)
            break;
        valor = siguiente;
    }
    // The sign is applied in unsigned 32-bit arithmetic. For example, "-2147483648" gives 0u -
    // 0x80000000, which reads back as -2147483648, and "0xFFFFFFFF" gives -1.
    const quint32 bits = inicio.negativo ? 0u - quint32(valor) : quint32(valor);
    return qint32(bits);
}
