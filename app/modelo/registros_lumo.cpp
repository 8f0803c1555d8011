#include "registros_lumo.h"

#include "AnsiCodePage.h"
#include "Funciones.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
QString blancos(int ancho)
{
    return QString(ancho, QLatin1Char(' '));
}

QString fecha_lumo(TDateTime fecha)
{
    return FormatDateTime(QStringLiteral("yyyyMMdd"), fecha);
}

QString signo_importe(double importe)
{
    return importe < 0 ? QStringLiteral("-") : QStringLiteral("+");
}

// Below this the product's 18 significant digits and its rounding are worked
// out in 128-bit integers; at or above it (or for NaN) by the rule's own text steps.
constexpr long double kTopeImporteExacto = 1e17L;

// The product rounded as importe_lumo_por_texto rounds it. The product is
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
    const int q = 18 - qMax(enteros, 0);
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

// A line break or another control character inside a field would split the
// record or shift its fields: each is written as a blank.
QString sin_controles(QString texto)
{
    for (QChar& c : texto)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return texto;
}

QString campo(const QString& texto, int ancho)
{
    return texto_fijo(sin_controles(texto), ancho);
}

// Padded to ancho characters but never cut: a longer text lengthens the record.
QString campo_sin_corte(const QString& texto, int ancho)
{
    const QString limpio = sin_controles(texto);
    return limpio + blancos(ancho - int(limpio.toUcs4().size()));
}
}  // namespace

QString numero_con_ceros(qint64 numero, int ancho)
{
    const QString texto = QString::number(numero);
    return texto.size() >= ancho ? texto : QString(ancho - texto.size(), QLatin1Char('0')) + texto;
}

QString importe_lumo(double importe)
{
    const long double producto = std::fabs(static_cast<long double>(importe)) * 100000.0L;
    if (!(producto < kTopeImporteExacto))
        return importe_lumo_por_texto(importe);
    return signo_importe(importe) + numero_con_ceros(qint64(producto_redondeado(producto)), 17);
}

// The product is taken in extended precision, then to 18 significant digits,
// then to the nearest whole number with halves going up.
QString importe_lumo_por_texto(double importe)
{
    long double producto = std::fabs(static_cast<long double>(importe)) * 100000.0L;
    char texto[64];
    std::snprintf(texto, sizeof texto, "%.17Le", producto);
    producto = std::floor(std::strtold(texto, nullptr) + 0.5L);
    std::snprintf(texto, sizeof texto, "%.0Lf", producto);
    return signo_importe(importe) + relleno_ceros(QString::fromLatin1(texto).rightJustified(17, QLatin1Char(' ')));
}

QString registro_cabecera(const TDocumento& documento, const TDatosCabecera& datos)
{
    const QString vencimiento = fecha_lumo(documento.fecha + documento.plazo);
    QString registro;
    registro.reserve(1263 + documento.transporte.size());
    registro += QLatin1Char('C');
    registro += fecha_lumo(documento.fecha);
    registro += campo(datos.codigo_tipo, 6);
    registro += numero_con_ceros(valor_numerico_inicial(documento.numero), 6);
    registro += blancos(6);
    registro += campo(datos.moneda, 3);
    registro += campo(datos.codigo_contable_cliente, 12);
    registro += campo(documento.cliente, 31);
    registro += campo(datos.ciudad, 20);
    registro += campo(datos.direccion, 30);
    registro += campo(datos.tipo_documento_cliente, 3);
    registro += campo(datos.codigo_cliente, 12);
    registro += blancos(24);
    registro += QStringLiteral("00000+00000+00000+00000+");
    registro += QStringLiteral("02835800000");
    registro += blancos(3);
    registro += vencimiento;
    registro += vencimiento;
    registro += QStringLiteral("0000000000000");
    registro += campo_sin_corte(documento.transporte, 104);
    static const QString kCola = QStringLiteral("00000000000000      ").repeated(20) + QStringLiteral("00")
                                 + QStringLiteral("000000000000000000000+").repeated(24);
    registro += kCola;
    return registro;
}

QString registro_linea(const TLineaDocumento& linea, const QString& codigo_contable)
{
    QString registro;
    registro.reserve(136);
    registro += QStringLiteral("LS");
    registro += campo(codigo_contable, 12);
    registro += numero_con_ceros(qMax(linea.concepto, 0), 6);
    registro += blancos(4);
    registro += QStringLiteral("200000000100000");
    registro += importe_lumo(linea.importe);
    registro += QStringLiteral("+00000+00000+00000+00000+");
    registro += campo(linea.descripcion, 40);
    registro += blancos(12);
    registro += QStringLiteral("00");
    return registro;
}

void agrego_registro(QByteArray& archivo, const QString& registro)
{
    agrego_ansi(archivo, registro);
    archivo += "\r\n";
}

QString nombre_archivo_lumo(const QString& directorio, int numero)
{
    return directorio + QStringLiteral("LUMO") + numero_con_ceros(numero, 8) + QStringLiteral(".txt");
}
