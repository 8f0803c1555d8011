#include "registros_lumo.h"

#include "AnsiCodePage.h"
#include "DateTime.h"
#include "ReglasTexto.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Room beyond a record's nominal length that fields written whole may take:
// a 64-bit document number; a concept's ten digits and the largest amount's
// 314 (the largest double in hundred-thousandths), where each has six and seventeen.
constexpr qsizetype kHolguraCabecera = 20;
constexpr qsizetype kHolguraLinea = (10 - 6) + (314 - 17);

// Below this the product's 18 significant digits and its rounding are worked
// out in 128-bit integers; at or above it they are all whole digits, read
// from its decimal text.
constexpr long double kTopeImporteExacto = 1e17L;

// The product rounded as the rule's text steps round it. The product is
// m / 2^s exactly; kept to 18 significant digits it is N / 10^q, N rounded to
// the nearest (ties to even, as the C library prints); halves of N / 10^q then
// go up. Going through the nearest long double of N / 10^q, as the text steps
// do, cannot move that last rounding: the gap to a half is at least 10^-q,
// far wider than that long double's error.
quint64 producto_redondeado_exacto(long double producto)
{
    int exponente = 0;
    const long double mantisa = std::frexp(producto, &exponente);
    const unsigned __int128 m = static_cast<quint64>(std::ldexp(mantisa, 64));
    const int s = 64 - exponente;  // producto = m / 2^s, and s >= 1 below the cap
    int enteros = 0;
    for (quint64 entero = quint64(producto); entero > 0; entero /= 10)
        ++enteros;
    const int q = 18 - enteros;
    unsigned __int128 potencia = 1;
    for (int i = 0; i < q; ++i)
        potencia *= 10;
    const unsigned __int128 escalado = m * potencia;
    unsigned __int128 n = escalado >> s;
    const unsigned __int128 resto = escalado - (n << s);
    const unsigned __int128 mitad = static_cast<unsigned __int128>(1) << (s - 1);
    if (resto > mitad || (resto == mitad && (n & 1)))
        ++n;
    return quint64((n + potencia / 2) / potencia);
}

// The answer is the whole part or the next integer: the next one when the 18
// digits reach the half. Below the cap the whole part has at most 17 digits,
// so at least one decimal is kept and the half is one of the values the 18
// digits can take: a fraction from the half up always reaches it, and one
// below 0.45 never does (it lies nearer a value below the half, at most 0.05
// away). Only fractions between need the exact steps.
quint64 producto_redondeado(long double producto)
{
    if (producto < 0.25L)
        return 0;
    const quint64 entero = quint64(producto);
    const long double fraccion = producto - static_cast<long double>(entero);
    if (fraccion >= 0.5L)
        return entero + 1;
    if (fraccion < 0.45L)
        return entero;
    return producto_redondeado_exacto(producto);
}

// The calendar date of a date-time value, as QtFromDateTime reads it:
// proleptic Gregorian without a year 0 (the year before 1 is -1).
struct TFechaCivil {
    int anio = 0;
    int mes = 0;
    int dia = 0;
};

// Beyond this many days (a few million years) or for NaN, QDateTime works it out.
constexpr double kTopeDiasCiviles = 1e9;
// From 1 March of the year 0 to 30 December 1899.
constexpr qint64 kDiasHastaEpoca = 693899;

TFechaCivil fecha_civil(TDateTime valor)
{
    if (!(std::fabs(valor) < kTopeDiasCiviles)) {
        TFechaCivil fecha;
        QtFromDateTime(valor).date().getDate(&fecha.anio, &fecha.mes, &fecha.dia);
        return fecha;
    }
    // Days from 1 March of the year 0, counted in eras of 400 years that begin in March.
    const qint64 dias = splitDateTime(valor).day + kDiasHastaEpoca;
    const qint64 era = (dias >= 0 ? dias : dias - 146096) / 146097;
    const auto dia_era = quint32(dias - era * 146097);
    const quint32 anio_era = (dia_era - dia_era / 1460 + dia_era / 36524 - dia_era / 146096) / 365;
    const quint32 dia_anio = dia_era - (365 * anio_era + anio_era / 4 - anio_era / 100);
    const quint32 mes_marzo = (5 * dia_anio + 2) / 153;
    TFechaCivil fecha;
    fecha.dia = int(dia_anio - (153 * mes_marzo + 2) / 5 + 1);
    fecha.mes = int(mes_marzo < 10 ? mes_marzo + 3 : mes_marzo - 9);
    const qint64 anio = qint64(anio_era) + era * 400 + (fecha.mes <= 2 ? 1 : 0);
    fecha.anio = int(anio <= 0 ? anio - 1 : anio);
    return fecha;
}

// The UTF-16 units that latin1_llanos looks at together.
constexpr qsizetype kUnidadesBloque = 8;

// How many of the eight units at c, from the first, are plain Latin-1 (a
// blank to U+00FF, without the controls between); their bytes are written to
// p, eight bytes always. Compilers turn it into a few vector instructions.
int latin1_llanos(const char16_t* c, char* p)
{
    using TUnidades = std::uint16_t __attribute__((vector_size(16)));
    using TBytes = std::uint8_t __attribute__((vector_size(8)));
    TUnidades unidades;
    std::memcpy(&unidades, c, sizeof unidades);
    const auto llano = ((unidades - 0x20) < 0x5F) | ((unidades - 0xA0) < 0x60);
    const TBytes bytes = __builtin_convertvector(unidades, TBytes);
    std::memcpy(p, &bytes, sizeof bytes);
    std::uint64_t mitades[2];
    std::memcpy(mitades, &llano, sizeof mitades);
    if (mitades[0] != ~std::uint64_t(0))
        return std::countr_one(mitades[0]) / 16;
    return 4 + std::countr_one(mitades[1]) / 16;
}

// The header's closing fields, always the same: twenty empty amounts with
// their blanks, "00" and twenty-four empty totals.
struct TColaCabecera {
    char data[20 * 20 + 2 + 24 * 22 + 1] = {};
    constexpr TColaCabecera()
    {
        char* p = data;
        for (int i = 0; i < 20; ++i) {
            for (int j = 0; j < 14; ++j)
                *p++ = '0';
            for (int j = 0; j < 6; ++j)
                *p++ = ' ';
        }
        *p++ = '0';
        *p++ = '0';
        for (int i = 0; i < 24; ++i) {
            for (int j = 0; j < 21; ++j)
                *p++ = '0';
            *p++ = '+';
        }
    }
};
constexpr TColaCabecera kColaCabecera;

// Appends one record to the file's bytes through a pointer, with room for its
// longest form taken first; the file keeps only what was written.
class TEscritura {
public:
    TEscritura(QByteArray& archivo, qsizetype maximo) : archivo_(archivo)
    {
        const qsizetype inicio = archivo.size();
        if (archivo.capacity() < inicio + maximo)
            archivo.reserve(std::max(inicio + maximo, 2 * archivo.capacity()));
        archivo.resize(inicio + maximo);
        p_ = archivo.data() + inicio;
    }
    ~TEscritura()
    {
        *p_++ = '\r';
        *p_++ = '\n';
        archivo_.truncate(p_ - archivo_.constData());
    }
    TEscritura(const TEscritura&) = delete;
    TEscritura& operator=(const TEscritura&) = delete;

    template <std::size_t N>
    void literal(const char (&texto)[N])
    {
        std::memcpy(p_, texto, N - 1);
        p_ += N - 1;
    }

    void blancos(qsizetype cantidad)
    {
        std::memset(p_, ' ', std::size_t(cantidad));
        p_ += cantidad;
    }

    // Right-aligned in ancho with zeros for the blanks, a minus sign included
    // among the digits; a longer number is written whole.
    void numero(qint64 numero, int ancho)
    {
        char cifras[24];
        int largo = 0;
        quint64 valor = numero < 0 ? 0u - quint64(numero) : quint64(numero);
        do {
            cifras[largo++] = char('0' + valor % 10);
            valor /= 10;
        } while (valor > 0);
        if (numero < 0)
            cifras[largo++] = '-';
        if (largo < ancho) {
            std::memset(p_, '0', std::size_t(ancho - largo));
            p_ += ancho - largo;
        }
        while (largo > 0)
            *p_++ = cifras[--largo];
    }

    // "yyyyMMdd" of the date-time value.
    void fecha(TDateTime valor)
    {
        const TFechaCivil fecha = fecha_civil(valor);
        // A year before 1 keeps its sign ahead of the zeros, as dates are formatted.
        if (fecha.anio < 0)
            *p_++ = '-';
        numero(std::abs(fecha.anio), fecha.anio < 0 ? 3 : 4);
        numero(fecha.mes, 2);
        numero(fecha.dia, 2);
    }

    // The same date twice, worked out once.
    void fecha_repetida(TDateTime valor)
    {
        char* const inicio = p_;
        fecha(valor);
        const std::size_t largo = std::size_t(p_ - inicio);
        std::memcpy(p_, inicio, largo);
        p_ += largo;
    }

    // The sign and the amount in hundred-thousandths, zero-filled to seventeen.
    void importe(double importe)
    {
        *p_++ = importe < 0 ? '-' : '+';
        const long double producto = std::fabs(static_cast<long double>(importe)) * 100000.0L;
        if (producto < kTopeImporteExacto) {
            numero(qint64(producto_redondeado(producto)), 17);
            return;
        }
        if (!std::isfinite(producto)) {
            literal(std::isnan(producto) ? "00000000000000nan" : "00000000000000inf");
            return;
        }
        // The 18 significant digits, "d.ddddddddddddddddde+N" with N of 17 or
        // more: the whole value, with no fraction left to round, is those
        // digits and N - 17 zeros. Taken back into a long double, digits past
        // its 64 bits would change.
        char texto[32];
        std::snprintf(texto, sizeof texto, "%.17Le", producto);
        const int exponente = std::atoi(std::strchr(texto, 'e') + 1);
        *p_++ = texto[0];
        std::memcpy(p_, texto + 2, 17);
        p_ += 17;
        std::memset(p_, '0', std::size_t(exponente - 17));
        p_ += exponente - 17;
    }

    // The text as a field of ancho characters, cut when cortado, else only
    // padded. A control character would split the record or shift its fields:
    // each is written as a blank. A character outside the Basic Multilingual
    // Plane is one character, never cut in half.
    void campo(QStringView texto, qsizetype ancho, bool cortado = true)
    {
        const char16_t* c = texto.utf16();
        const char16_t* const fin = c + texto.size();
        const qsizetype limite = cortado ? ancho : texto.size();
        qsizetype caracteres = 0;
        while (c != fin && caracteres < limite) {
            // A block at a time while the field has room for all of it, since
            // the whole block's bytes are stored.
            if (fin - c >= kUnidadesBloque && limite - caracteres >= kUnidadesBloque) {
                const int llanos = latin1_llanos(c, p_);
                c += llanos;
                p_ += llanos;
                caracteres += llanos;
                if (llanos == kUnidadesBloque)
                    continue;
            }
            caracter(c, fin);
            ++caracteres;
        }
        if (caracteres < ancho)
            blancos(ancho - caracteres);
    }

private:
    // One character, its surrogate pair taken whole.
    void caracter(const char16_t*& c, const char16_t* fin)
    {
        const char16_t u = *c;
        if (u < 0x20 || (u >= 0x7F && u < 0xA0))
            *p_++ = ' ';
        else if (u < 0x100)
            *p_++ = char(u);  // Latin-1's upper half is the code page's own
        else
            caracter_ansi(c, fin);
        ++c;
    }

    // One character past Latin-1.
    void caracter_ansi(const char16_t*& c, const char16_t* fin)
    {
        const bool par = QChar::isHighSurrogate(*c) && c + 1 != fin && QChar::isLowSurrogate(c[1]);
        if (QChar::isSurrogate(*c)) {
            *p_++ = '?';
        } else {
            // The few the code page holds beyond Latin-1 are its own table's.
            const QByteArray byte = texto_a_ansi(QString(QChar(*c)));
            *p_++ = byte.isEmpty() ? '?' : byte.front();
        }
        if (par)
            ++c;
    }

    QByteArray& archivo_;
    char* p_ = nullptr;
};
}  // namespace

void agrego_cabecera(QByteArray& archivo, const TDocumento& documento, const TDatosCabecera& datos)
{
    TEscritura registro(archivo, 1263 + documento.transporte.size() + kHolguraCabecera + 2);
    registro.literal("C");
    registro.fecha(documento.fecha);
    registro.campo(datos.codigo_tipo, 6);
    registro.numero(valor_numerico_inicial(documento.numero), 6);
    registro.blancos(6);
    registro.campo(datos.moneda, 3);
    registro.campo(datos.codigo_contable_cliente, 12);
    registro.campo(documento.cliente, 31);
    registro.campo(datos.ciudad, 20);
    registro.campo(datos.direccion, 30);
    registro.campo(datos.tipo_documento_cliente, 3);
    registro.campo(datos.codigo_cliente, 12);
    registro.blancos(24);
    registro.literal("00000+00000+00000+00000+");
    registro.literal("02835800000");
    registro.blancos(3);
    registro.fecha_repetida(documento.fecha + documento.plazo);
    registro.literal("0000000000000");
    registro.campo(documento.transporte, 104, false);
    registro.literal(kColaCabecera.data);
}

void agrego_linea(QByteArray& archivo, const TLineaDocumento& linea, const QString& codigo_contable)
{
    TEscritura registro(archivo, 136 + kHolguraLinea + 2);
    registro.literal("LS");
    registro.campo(codigo_contable, 12);
    registro.numero(std::max(linea.concepto, 0), 6);
    registro.blancos(4);
    registro.literal("200000000100000");
    registro.importe(linea.importe);
    registro.literal("+00000+00000+00000+00000+");
    registro.campo(linea.descripcion, 40);
    registro.blancos(12);
    registro.literal("00");
}

QString nombre_archivo_lumo(const QString& directorio, int numero)
{
    const QString cifras = QString::number(numero);
    return directorio + QStringLiteral("LUMO") + QString(std::max<qsizetype>(8 - cifras.size(), 0), QLatin1Char('0'))
           + cifras + QStringLiteral(".txt");
}
