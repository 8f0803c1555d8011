/*
 * Checks the fixed-width records appended to a byte array: `agrego_cabecera` writes a header of
 * 1263 bytes and `agrego_linea` a line of 136, each followed by CRLF, and a field too wide for its
 * place widens the record. Amounts are checked against `importe_por_texto`, which redoes the
 * rounding in decimal text. Text fields are checked against `campo_por_caracter`, which converts
 * one character at a time, and dates against `FormatDateTime`. `valor_numerico_inicial`,
 * `nombre_archivo_lumo` and `texto_fijo` are checked on their own case tables.
 */
#include "AnsiCodePage.h"
#include "DateTime.h"
#include "ReglasTexto.h"
#include "registros_lumo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iomanip>
#include <limits>
#include <random>

namespace {
QByteArray fijo(const QByteArray& texto, int ancho)
{
    // Pads with blanks or cuts to exactly the given width.
    return texto.leftJustified(ancho, ' ', true);
}

// A line record with only the amount set and an empty accounting code. Its amount field starts at
// byte 39.
QByteArray linea_de(double importe)
{
    TLineaDocumento linea;
    linea.importe = importe;
    QByteArray archivo;
    agrego_linea(archivo, linea, QString());
    return archivo;
}

// The amount by the rule's own steps, every one in decimal digits: the
// product kept to 18 significant digits, then rounded to a whole number,
// halves up. The reference the records' arithmetic must equal.
QByteArray importe_por_texto(double importe)
{
    // The absolute value is scaled to hundred-thousandths in `long double`. The sign is added back
    // at the end.
    const long double producto = std::fabs(static_cast<long double>(importe)) * 100000.0L;
    char texto[32];
    // %.17Le gives 18 significant digits: one before the point, seventeen after it, then the
    // exponent.
    std::snprintf(texto, sizeof texto, "%.17Le", producto);
    QByteArray entero;
    // For an infinite or NaN product, the formatted text itself becomes the digits.
    if (!std::isfinite(producto)) {
        entero = texto;
    } else {
        // The value is 0.d1d2...d18 times ten to the power coma.
        const QByteArray cifras = QByteArray(texto, 1) + QByteArray(texto + 2, 17);
        const int coma = std::atoi(std::strchr(texto, 'e') + 1) + 1;
        // All 18 digits are whole, so zeros fill the rest. For 1e100 the product is 1e105, so coma
        // is 106 and 88 zeros follow, as the amounts test expects.
        if (coma >= 18) {
            entero = cifras + QByteArray(coma - 18, '0');
        } else {
            // Keeps the whole digits, or "0" below one. Below 0.1 coma is negative and the value
            // rounds to zero, so no digit is taken.
            entero = coma > 0 ? cifras.left(coma) : QByteArray("0");
            const char primera_decimal = coma >= 0 ? cifras[coma] : '0';
            // Halves round up. A carry turns trailing 9s into 0s, and if every digit was 9 a
            // leading 1 is added. A product near 0.5, from 0.000005, has coma 0 and first decimal
            // '5', so "0" becomes "1".
            if (primera_decimal >= '5') {
                qsizetype i = entero.size() - 1;
                for (; i >= 0 && entero[i] == '9'; --i)
                    entero[i] = '0';
                if (i < 0)
                    entero.prepend('1');
                else
                    ++entero[i];
            }
            // Only a zero product leaves a leading '0'. The loop keeps at least one digit.
            while (entero.size() > 1 && entero[0] == '0')
                entero.remove(0, 1);
        }
    }
    // The sign is always written, so -0.000001 gives '-' over all zeros. At least 17 digits
    // follow; longer results are kept whole. With -12.5 this gives -00000000001250000.
    return (importe < 0 ? "-" : "+") + entero.rightJustified(17, '0');
}

// A header record for the document, using default header data unless other data is given.
QByteArray cabecera_de(const TDocumento& documento, const TDatosCabecera& datos = {})
{
    QByteArray archivo;
    agrego_cabecera(archivo, documento, datos);
    return archivo;
}

// A text field written one character at a time through the code page: the
// reference for the records' own writing of runs of plain characters.
QByteArray campo_por_caracter(const QString& texto, qsizetype ancho, bool cortado)
{
    QByteArray bytes;
    // A cut field stops once it reaches its width. The check comes before each character, so every
    // character written counts toward it.
    for (qsizetype i = 0; i < texto.size() && (!cortado || bytes.size() < ancho); ++i) {
        const char16_t u = texto[i].unicode();
        // A surrogate pair becomes one '?', and both of its halves are consumed.
        if (QChar::isHighSurrogate(u) && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) {
            bytes += '?';
            ++i;
        } else if (QChar::isSurrogate(u)) {
            bytes += '?';
        } else if (u < 0x20 || (u >= 0x7F && u < 0xA0)) {
            bytes += ' ';
        } else {
            bytes += texto_a_ansi(QString(QChar(u)));
        }
    }
    // Padding never cuts, so an uncut field longer than its width keeps its full length.
    return bytes.leftJustified(ancho, ' ');
}

// Every text field that the text can reach, as written and as expected:
// cut ones of several widths, and the transport, only padded.
void compruebo_campos(const QString& texto)
{
    // The same text goes into every field it can reach: the customer, transport, currency,
    // customer accounting code, line description and the line's accounting code.
    TDocumento documento;
    documento.cliente = texto;
    documento.transporte = texto;
    TDatosCabecera datos;
    datos.moneda = texto;
    datos.codigo_contable_cliente = texto;
    TLineaDocumento linea;
    linea.descripcion = texto;
    QByteArray archivo;
    agrego_cabecera(archivo, documento, datos);
    const qsizetype transporte = campo_por_caracter(texto, 104, false).size();
    // The header grows by however far the uncut transport field passes 104. A 110-character
    // transport gives 1263 + 6 + 2 bytes.
    ASSERT_EQ(archivo.size(), 1263 + transporte - 104 + 2);
    agrego_linea(archivo, linea, texto);
    const QByteArray linea_escrita = archivo.mid(1263 + transporte - 104 + 2);
    ASSERT_EQ(linea_escrita.size(), 136 + 2);
    // Zero-based offsets: currency at 27 (3 wide), accounting code at 30 (12), customer at 42 (31)
    // and transport at 229. They stand before any field that could widen.
    EXPECT_EQ(archivo.mid(27, 3), campo_por_caracter(texto, 3, true));
    EXPECT_EQ(archivo.mid(30, 12), campo_por_caracter(texto, 12, true));
    EXPECT_EQ(archivo.mid(42, 31), campo_por_caracter(texto, 31, true));
    EXPECT_EQ(archivo.mid(229, transporte), campo_por_caracter(texto, 104, false));
    // In the line, the accounting code is at 2 (12 wide) and the description at 82 (40).
    EXPECT_EQ(linea_escrita.mid(2, 12), campo_por_caracter(texto, 12, true));
    EXPECT_EQ(linea_escrita.mid(82, 40), campo_por_caracter(texto, 40, true));
}
}  // namespace

TEST(RegistrosLumo, AmountsAreSignedHundredThousandths)
{
    // -0.000001 rounds to zero but keeps its minus, and 0.000005 rounds up to 1.
    // 999999999999.99999 carries into an eighteenth digit, which widens the record by one byte.
    const std::pair<double, QByteArray> casos[] = {
        {-12.5, "-00000000001250000"},
        {1.234567, "+00000000000123457"},
        {0, "+00000000000000000"},
        {-0.000001, "-00000000000000000"},
        {0.000005, "+00000000000000001"},
        {123456789012.5, "+12345678901250000"},
        {999999999999.99999, "+100000000000000000"},
        // Beyond the 64 bits of a long double, the 18 digits are kept as they are.
        {781249999999999.9, "+78124999999999987500"},
        {-1e17, "-10000000000000000000000"},
        {1e100, "+100000000000000002" + QByteArray(88, '0')},
        {std::numeric_limits<double>::max(), "+179769313486231571" + QByteArray(296, '0')},
    };
    for (const auto& [importe, esperado] : casos) {
        const QByteArray linea = linea_de(importe);
        EXPECT_EQ(linea.mid(39, esperado.size()), esperado) << importe;
        // The record is 136 + 2 bytes when sign and digits fill 18 places, and one byte longer for
        // each extra digit.
        EXPECT_EQ(linea.size(), 136 + 2 + esperado.size() - 18) << importe;
    }
}

// The digits are worked out in integers; they must be what the rule's own
// text steps give, on ties and near ties above all, and beyond 64 bits.
TEST(RegistrosLumo, AmountsAgreeWithTheRulesTextSteps)
{
    // Fixed cases include exact halves such as 0.000015 (product 1.5), near-halves such as 1.005
    // and 2.675, tiny and huge values, infinity and NaN.
    QList<double> valores = {-12.5, 1.234567, 0, -0.000001, 0.000005, 0.000015, 0.000025, 2.5e-6, 123456789012.5,
                             999999999999.99999, 1e12, 1e13, 5e-6, 4.9999999999999996e-6, 1.005, 2.675, 1e-300,
                             1e17, 1e25, std::numeric_limits<double>::max(), std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::quiet_NaN()};
    // For each k: halves and exact values in hundred-thousandths, cents plus a half, large halves,
    // and near-halves ending in 45.
    for (int k = 0; k < 20000; ++k)
        valores << (k + 0.5) / 100000.0 << k / 100000.0 << k * 0.01 + 0.005 << (k + 0.5) * 1000.0 + 0.000005
                << (k + 0.5) * 1e7 / 100000.0 << (k + 0.45) / 100000.0 << k * 0.01 + 0.0045 << 1e11 + k + 0.45
                << 1e11 + k + 0.5;
    // A fixed seed gives the same values on every run. Mantissas run 1..10 and exponents -9..14.
    std::mt19937_64 azar(13);
    std::uniform_real_distribution<double> mantisa(1.0, 10.0);
    std::uniform_int_distribution<int> exponente(-9, 14);
    for (int i = 0; i < 30000; ++i)
        valores << mantisa(azar) * std::pow(10.0, exponente(azar));
    // Amounts whose product passes the 64 bits of a long double, up to the largest.
    std::uniform_int_distribution<int> exponente_grande(12, 307);
    for (int i = 0; i < 5000; ++i)
        valores << mantisa(azar) * std::pow(10.0, exponente_grande(azar));
    const qsizetype base = valores.size();
    // Adds the three nearest doubles on each side of every value, so a rounding that is one step
    // off near a tie shows up.
    for (qsizetype i = 0; i < base; ++i) {
        double abajo = valores[i];
        double arriba = valores[i];
        for (int paso = 0; paso < 3; ++paso) {
            abajo = std::nextafter(abajo, -HUGE_VAL);
            arriba = std::nextafter(arriba, HUGE_VAL);
            valores << abajo << arriba;
        }
    }
    int distintos = 0;
    for (const double valor : valores)
        for (const double importe : {valor, -valor}) {
            const QByteArray esperado = importe_por_texto(importe);
            const QByteArray linea = linea_de(importe);
            // A value fails if its digits or its record length differ. Only the first ten failures
            // are reported, but all are counted.
            if (linea.mid(39, esperado.size()) != esperado || linea.size() != 136 + 2 + esperado.size() - 18)
                if (++distintos <= 10)
                    ADD_FAILURE() << std::setprecision(17) << importe << ": " << linea.mid(39, esperado.size()).constData()
                                  << " != " << esperado.constData();
        }
    EXPECT_EQ(distintos, 0);
}

// Dates are written from the day number; they must read as the date-time
// formatting reads them, near midnight and far from today too.
TEST(RegistrosLumo, DatesAreTheDaysOfTheDateTimeValue)
{
    std::mt19937_64 azar(7);
    // A fixed seed and day numbers reaching far before and after the usual range of dates.
    std::uniform_int_distribution<int> dias(-700000, 3000000);
    // Times of day on either side of rounding up to the next day's midnight.
    const double fracciones[] = {0, 0.25, 0.5, 0.9999999, 0.99999999999, -0.5, -0.99999999999,
                                 86399999.49 / 86400000, 86399999.51 / 86400000, -86399999.51 / 86400000};
    QList<std::pair<double, int>> valores;
    for (int i = 0; i < 20000; ++i)
        for (const double fraccion : fracciones)
            valores.append({dias(azar) + fraccion, i % 90});
    // The first day of year 1, the last and the first of the year before it
    // (-1) and the last of -2, the last of 9999 and the day after, terms that
    // cross them, and values beyond a few million years.
    const double bordes[] = {-693593, -693594, -693959, -693960, 2958465, 2958466, -0.0, 1e9 - 1, -(1e9 - 1),
                             1e9, -1e9, 1e9 - 0.5, 1e15, -1e15};
    for (const double borde : bordes)
        for (const double fraccion : fracciones)
            for (const int plazo : {0, 1, -1, 366, 2147483647})
                valores.append({borde + fraccion, plazo});
    int distintos = 0;
    for (const auto& [valor, plazo] : valores) {
        TDocumento documento;
        documento.fecha = valor;
        documento.plazo = plazo;
        const QByteArray cabecera = cabecera_de(documento);
        // The expected dates come from `FormatDateTime`, which may give more than eight characters
        // for years outside four digits.
        const QByteArray fecha = FormatDateTime(QStringLiteral("yyyyMMdd"), documento.fecha).toLatin1();
        const QByteArray vencimiento =
            FormatDateTime(QStringLiteral("yyyyMMdd"), documento.fecha + documento.plazo).toLatin1();
        // The date is at byte 1, and the due date is written twice at 200. A wider document date
        // moves that pair by its extra characters, so an eight-character date leaves it at 200.
        if ((cabecera.mid(1, fecha.size()) != fecha
             || cabecera.mid(200 + fecha.size() - 8, 2 * vencimiento.size()) != vencimiento + vencimiento)
            && ++distintos <= 10)
            ADD_FAILURE() << std::setprecision(17) << documento.fecha << " + " << plazo << ": "
                          << cabecera.left(20).constData() << " != " << fecha.constData();
    }
    EXPECT_EQ(distintos, 0);
}

TEST(RegistrosLumo, DocumentNumberIsTheTextsLeadingInteger)
{
    // Leading zeros and trailing text are ignored, and a text that starts with a letter gives 0.
    // "$1F" reads as 31 and "0x10" as 16.
    const std::pair<QString, qint64> casos[] = {
        {QStringLiteral("000123"), 123}, {QStringLiteral("123/A"), 123}, {QStringLiteral("12AB"), 12},
        {QStringLiteral("A-15"), 0},     {QString(), 0},                 {QStringLiteral("  -15"), -15},
        {QStringLiteral("-15/2"), 15},   {QStringLiteral("$1F"), 31},    {QStringLiteral("0x10"), 16},
        {QStringLiteral("99999999999"), 999999999},
        // Digits of other scripts are not decimal digits here.
        {QStringLiteral("\u0661\u0662"), 0},   {QStringLiteral("12\uFF13"), 12},
    };
    for (const auto& [texto, esperado] : casos)
        EXPECT_EQ(valor_numerico_inicial(texto), esperado) << texto.toStdString();
}

// Negative numbers keep their minus sign among the zeros, as a right-aligned
// text whose blanks became zeros.
TEST(RegistrosLumo, NumbersAreZeroFilledWithTheSignAmongTheZeros)
{
    // The number field is at 15 and six wide. "-15" keeps its minus among the zeros, and text with
    // no number gives all zeros.
    const std::pair<QString, QByteArray> casos[] = {
        {QStringLiteral("42"), "000042"},
        {QStringLiteral("-15"), "000-15"},
        {QStringLiteral("A"), "000000"},
        {QStringLiteral("123456"), "123456"},
    };
    for (const auto& [numero, esperado] : casos) {
        TDocumento documento;
        documento.numero = numero;
        EXPECT_EQ(cabecera_de(documento).mid(15, 6), esperado) << numero.toStdString();
    }
    // The directory, then "LUMO", then the number padded to eight digits, then ".txt". A ninth
    // digit is not cut, and an empty directory leaves the bare name.
    EXPECT_EQ(nombre_archivo_lumo(QStringLiteral("/x/"), 41), QStringLiteral("/x/LUMO00000041.txt"));
    EXPECT_EQ(nombre_archivo_lumo(QString(), 123456789), QStringLiteral("LUMO123456789.txt"));
}

TEST(RegistrosLumo, WideFieldsMoveTheLaterOnesAndLongTextsAreCut)
{
    // A seven-digit number widens its field by one, and a 110-character transport widens its field
    // by six. Fields after each move along, so the customer starts at 43 and the transport at 230.
    TDocumento documento;
    documento.numero = QStringLiteral("1234567");
    documento.cliente = QStringLiteral("UN CLIENTE CON UN NOMBRE DE MAS DE TREINTA Y UN CARACTERES");
    documento.transporte = QString(110, QLatin1Char('T'));
    documento.fecha = EncodeDate(2024, 1, 15);
    documento.plazo = 30;
    TDatosCabecera datos;
    datos.codigo_tipo = u"FA";
    datos.moneda = u"UYU";
    const QByteArray cabecera = cabecera_de(documento, datos);
    EXPECT_EQ(cabecera.size(), 1263 + 1 + 6 + 2);
    // 'C', the date, the type code padded to six characters at 9, and the seven-digit number at
    // 15.
    EXPECT_EQ(cabecera.left(22), QByteArray("C20240115FA    1234567"));
    EXPECT_EQ(cabecera.mid(28, 3), QByteArray("UYU"));
    EXPECT_EQ(cabecera.mid(43, 31), documento.cliente.left(31).toLatin1());
    // 15 January 2024 plus 30 days is 14 February 2024, written twice at 201 after the one-byte
    // shift.
    EXPECT_EQ(cabecera.mid(201, 16), QByteArray("2024021420240214"));
    EXPECT_EQ(cabecera.mid(230, 110), documento.transporte.toLatin1());
    EXPECT_TRUE(cabecera.endsWith("00" + QByteArray("000000000000000000000+").repeated(24) + "\r\n"));

    TLineaDocumento linea;
    linea.concepto = 1234567;
    linea.descripcion = QString(50, QLatin1Char('D'));
    QByteArray registro;
    // A seven-digit concept widens the line by one byte, so the description moves from 82 to 83.
    agrego_linea(registro, linea, QStringLiteral("1.2"));
    EXPECT_EQ(registro.size(), 137 + 2);
    EXPECT_EQ(registro.left(21), QByteArray("LS1.2         1234567"));
    EXPECT_EQ(registro.mid(83, 40), QByteArray(40, 'D'));
    EXPECT_EQ(registro.mid(123), QByteArray(12, ' ') + "00\r\n");

    // A negative concept is written as six zeros at byte 14.
    linea.concepto = -4;
    registro.clear();
    agrego_linea(registro, linea, QString());
    EXPECT_EQ(registro.mid(14, 6), QByteArray("000000"));
}

TEST(RegistrosLumo, TextsAreWindows1252AndRecordsEndInCrLf)
{
    TLineaDocumento linea;
    linea.descripcion = QStringLiteral("Año 1€ Жő ÿ\u00AD");
    // Records are appended after bytes already in the array, and those bytes stay as they are.
    QByteArray archivo("antes");
    agrego_linea(archivo, linea, QString());
    agrego_linea(archivo, linea, QString());
    ASSERT_EQ(archivo.size(), 5 + 2 * 138);
    // ñ, €, ÿ and the soft hyphen each take their single Windows-1252 byte. Ж and ő have no byte
    // in that code page and become '?'.
    EXPECT_EQ(archivo.mid(5 + 82, 40), fijo("A\xF1o 1\x80 ?? \xFF\xAD", 40));
    EXPECT_EQ(archivo.mid(5 + 136, 2), QByteArray("\r\n"));
    EXPECT_TRUE(archivo.endsWith("00\r\n"));
}

// Whatever a text field holds, every character takes one byte and the record
// stays one line: a character outside the Basic Multilingual Plane is one "?",
// a line break or another control character a blank.
TEST(RegistrosLumo, EveryTextFieldKeepsTheRecordsWidthAndLine)
{
    const QString texto = QStringLiteral("A\U0001F600B\r\nC\tD\u0085E\u007F");
    const QByteArray escrito = "A?B  C D E ";
    struct Caso {
        const char* campo;
        std::function<void(TDocumento&, TDatosCabecera&, TLineaDocumento&, QString&)> pongo;
        bool en_cabecera;
        int inicio;
        int ancho;
    };
    // Each entry fills one field through its lambda and names that field's zero-based start and
    // width, within the header or within the line record.
    const Caso casos[] = {
        {"codigo_tipo", [&](auto&, auto& d, auto&, auto&) { d.codigo_tipo = texto; }, true, 9, 6},
        {"moneda", [&](auto&, auto& d, auto&, auto&) { d.moneda = texto; }, true, 27, 3},
        {"codigo_contable_cliente", [&](auto&, auto& d, auto&, auto&) { d.codigo_contable_cliente = texto; }, true, 30, 12},
        {"cliente", [&](auto& doc, auto&, auto&, auto&) { doc.cliente = texto; }, true, 42, 31},
        {"ciudad", [&](auto&, auto& d, auto&, auto&) { d.ciudad = texto; }, true, 73, 20},
        {"direccion", [&](auto&, auto& d, auto&, auto&) { d.direccion = texto; }, true, 93, 30},
        {"tipo_documento_cliente", [&](auto&, auto& d, auto&, auto&) { d.tipo_documento_cliente = texto; }, true, 123, 3},
        {"codigo_cliente", [&](auto&, auto& d, auto&, auto&) { d.codigo_cliente = texto; }, true, 126, 12},
        {"transporte", [&](auto& doc, auto&, auto&, auto&) { doc.transporte = texto; }, true, 229, 104},
        {"codigo_contable", [&](auto&, auto&, auto&, auto& codigo) { codigo = texto; }, false, 2, 12},
        {"descripcion", [&](auto&, auto&, auto& linea, auto&) { linea.descripcion = texto; }, false, 82, 40},
    };
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.campo);
        TDocumento documento;
        // A date inside four-digit years keeps the date fields eight wide, so the offsets hold.
        documento.fecha = EncodeDate(2024, 1, 15);
        TDatosCabecera datos;
        TLineaDocumento linea;
        QString codigo_contable;
        caso.pongo(documento, datos, linea, codigo_contable);

        QByteArray archivo;
        agrego_cabecera(archivo, documento, datos);
        agrego_linea(archivo, linea, codigo_contable);

        // The text cannot widen any field, because each field is cut or padded. Exactly two CRLFs
        // show that no line break leaked into a record.
        ASSERT_EQ(archivo.size(), 1263 + 2 + 136 + 2);
        EXPECT_EQ(archivo.count("\r\n"), 2);
        EXPECT_EQ(archivo.mid(1263, 2), QByteArray("\r\n"));
        const QByteArray registro = caso.en_cabecera ? archivo.left(1263) : archivo.mid(1265, 136);
        EXPECT_EQ(registro.mid(caso.inicio, caso.ancho), fijo(escrito, caso.ancho));
    }
}

TEST(TextoFijo, CutsOrPadsToItsWidthCountingCharacters)
{
    // `cara` is one code point stored as two UTF-16 units, and `suelta` is a lone high surrogate.
    const QString cara = QStringLiteral("\U0001F600");
    const QString suelta(QChar(0xD800));
    const struct {
        QString texto;
        int ancho;
        QString esperado;
    } casos[] = {
        {QStringLiteral("ABC"), 5, QStringLiteral("ABC  ")},
        {QStringLiteral("ABCDE"), 5, QStringLiteral("ABCDE")},
        {QStringLiteral("ABCDEFG"), 5, QStringLiteral("ABCDE")},
        {QString(), 3, QStringLiteral("   ")},
        {QStringLiteral("AB"), 0, QString()},
        {QStringLiteral("AB") + cara + QStringLiteral("CD"), 3, QStringLiteral("AB") + cara},
        {cara + cara, 1, cara},
        {cara, 2, cara + QLatin1Char(' ')},
        {suelta + QStringLiteral("AB"), 2, suelta + QLatin1Char('A')},
    };
    for (const auto& caso : casos)
        EXPECT_EQ(texto_fijo(caso.texto, caso.ancho), caso.esperado) << caso.texto.toStdString() << " " << caso.ancho;
}

TEST(RegistrosLumo, ACharacterOutsideTheBasicPlaneIsNeverCutInHalf)
{
    // The currency field is three wide. A pair that would fall past the width is dropped whole,
    // never split, and four pairs give three '?'.
    const std::pair<QString, QByteArray> casos[] = {
        {QStringLiteral("AB\U0001F600"), "AB?"},
        {QStringLiteral("ABC\U0001F600"), "ABC"},
        {QStringLiteral("\U0001F600\U0001F600\U0001F600\U0001F600"), "???"},
        {QStringLiteral("\U0001F600"), "?  "},
        {QString(QChar(0xD800)) + QStringLiteral("AB"), "?AB"},
    };
    for (const auto& [texto, esperado] : casos) {
        TDatosCabecera datos;
        datos.moneda = texto;
        EXPECT_EQ(cabecera_de(TDocumento(), datos).mid(27, 3), esperado) << texto.toStdString();
        // `texto_fijo` must always give three code points.
        EXPECT_EQ(texto_fijo(texto, 3).toUcs4().size(), 3) << texto.toStdString();
    }
}

// Plain characters are written a block at a time: whatever falls on a
// block's edge or the field's width must come out as one at a time.
TEST(RegistrosLumo, TextFieldsAreWrittenAsCharacterByCharacter)
{
    const QString pares = QStringLiteral("\U0001F600");
    // Lengths on either side of the 12- and 40-wide fields and past the 104-wide transport, with
    // tabs, breaks, DEL, pairs and lone halves set at positions where some fall on a field's edge.
    const QString casos[] = {
        QString(),
        QString(12, QLatin1Char('A')),
        QString(11, QLatin1Char('A')),
        QString(40, QLatin1Char('B')),
        QString(41, QLatin1Char('B')),
        QString(130, QLatin1Char('C')),
        QStringLiteral("ABCDEFG\tHIJKLMNOP"),
        QStringLiteral("ABCDEFGH\nIJKLMNOP"),
        QStringLiteral("ABCDEFGHIJKLMNO\u007F"),
        QStringLiteral("ABCDEFG") + pares + QStringLiteral("HIJKLMNOPQ"),
        QString(11, QLatin1Char('D')) + pares + QStringLiteral("E"),
        QString(39, QLatin1Char('D')) + pares + QStringLiteral("E"),
        QString(30, QLatin1Char('D')) + pares + pares + pares,
        QStringLiteral("ABCDEFG") + QChar(0xD800) + QStringLiteral("HIJKLMNOP") + QChar(0xDC00) + QStringLiteral("Q"),
        QStringLiteral("Ñandú árbol ÿ \u00A0\u00AD çà ÉÓÚ ñandú ÁRBOL"),
        QStringLiteral("\u001F\u0020\u007E\u007F\u0080\u009F\u00A0\u00FF\u0100ABCDEFGHIJ"),
        QStringLiteral("TOTAL 100\u20AC \u0152uvre\u2122 \u201Ccita\u201D \u0416 fin de texto largo"),
    };
    for (const QString& texto : casos) {
        SCOPED_TRACE(texto.toStdString());
        compruebo_campos(texto);
    }

    // Texts of every length up to past the widest field, drawn from plain
    // characters with the odd one of each kind among them.
    const char16_t unidades[] = {u'A', u'z', u' ', u'~', 0x00E9, 0x00FF, 0x00A0, 0x0009, 0x007F, 0x0085,
                                 0x20AC, 0x0416, 0xD83D, 0xDE00, 0xFFFD};
    std::mt19937_64 azar(21);
    // About one character in ten is drawn from the table. The others cycle through a..z.
    std::uniform_int_distribution<int> rara(0, 9);
    std::uniform_int_distribution<int> cual(0, int(std::size(unidades)) - 1);
    // 131 lengths with 20 texts each, 2620 texts in all.
    for (int largo = 0; largo <= 130; ++largo)
        for (int vuelta = 0; vuelta < 20; ++vuelta) {
            QString texto;
            for (int i = 0; i < largo; ++i)
                texto += QChar(rara(azar) == 0 ? unidades[cual(azar)] : char16_t(u'a' + i % 26));
            SCOPED_TRACE(texto.toStdString());
            compruebo_campos(texto);
            // Stops at the first failure so one fault does not flood the output with repeats.
            if (HasFailure())
                return;
        }
}
