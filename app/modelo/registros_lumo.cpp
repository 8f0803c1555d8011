#include "registros_lumo.h"

#include "AnsiCodePage.h"
#include "DateTime.h"
#include "ReglasTexto.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
// Room beyond a record's nominal length that fields written whole may take:
// a 64-bit document number, a concept's digits, an amount of 63 digits.
constexpr qsizetype kHolguraCabecera = 20;
constexpr qsizetype kHolguraLinea = 80;

// Below this the product's 18 significant digits and its rounding are worked
// out in 128-bit integers; at or above it (or for NaN) by the rule's own text steps.
constexpr long double kTopeImporteExacto = 1e17L;

// The product rounded as the rule's text steps round it. The product is
// m / 2^s exactly; kept to 18 significant digits it is N / 10^q, N rounded to
// the nearest (ties to even, as the C library prints); halves of N / 10^q then
// go up. Going through the nearest long double of N / 10^q, as the text steps
// do, cannot move that last rounding: the gap to a half is at least 10^-q,
// far wider than that long double's error.
quint64 producto_redondeado(long double producto)
{
    if (producto < 0.25L)
        return 0;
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
        int anio = 0;
        int mes = 0;
        int dia = 0;
        QtFromDateTime(valor).date().getDate(&anio, &mes, &dia);
        // A year before 1 keeps its sign ahead of the zeros, as dates are formatted.
        if (anio < 0)
            *p_++ = '-';
        numero(std::abs(anio), anio < 0 ? 3 : 4);
        numero(mes, 2);
        numero(dia, 2);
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
        // Beyond 64 bits (or NaN): the rule's own steps through decimal text.
        char texto[64];
        std::snprintf(texto, sizeof texto, "%.17Le", producto);
        std::snprintf(texto, sizeof texto, "%.0Lf", std::floor(std::strtold(texto, nullptr) + 0.5L));
        const qsizetype largo = qsizetype(std::strlen(texto));
        if (largo < 17) {
            std::memset(p_, '0', std::size_t(17 - largo));
            p_ += 17 - largo;
        }
        std::memcpy(p_, texto, std::size_t(largo));
        p_ += largo;
    }

    // The text as a field of ancho characters, cut when cortado, else only
    // padded. A control character would split the record or shift its fields:
    // each is written as a blank. A character outside the Basic Multilingual
    // Plane is one character, never cut in half.
    void campo(QStringView texto, qsizetype ancho, bool cortado = true)
    {
        const char16_t* c = texto.utf16();
        const char16_t* const fin = c + texto.size();
        qsizetype caracteres = 0;
        for (; c != fin && (caracteres < ancho || !cortado); ++c, ++caracteres) {
            const char16_t u = *c;
            if (u < 0x20 || (u >= 0x7F && u < 0xA0))
                *p_++ = ' ';
            else if (u < 0x100)
                *p_++ = char(u);  // Latin-1's upper half is the code page's own
            else
                caracter_ansi(c, fin);
        }
        if (caracteres < ancho)
            blancos(ancho - caracteres);
    }

private:
    // One character past Latin-1, its surrogate pair taken whole.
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
