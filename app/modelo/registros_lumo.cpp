#include "registros_lumo.h"

#include "Funciones.h"
#include "AnsiCodePage.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {
QString fijo(const QString& texto, int ancho)
{
    return texto.leftJustified(ancho, QLatin1Char(' '), true);
}

QString blancos(int ancho)
{
    return QString(ancho, QLatin1Char(' '));
}

QString fecha_lumo(TDateTime fecha)
{
    return FormatDateTime(QStringLiteral("yyyyMMdd"), fecha);
}

// Only ASCII digits count: other scripts' digits end the number.
int valor_digito(QChar c, int base)
{
    const char16_t u = c.unicode();
    const int valor = (u >= u'0' && u <= u'9')                 ? u - u'0'
                      : (base == 16 && u >= u'a' && u <= u'f') ? u - u'a' + 10
                      : (base == 16 && u >= u'A' && u <= u'F') ? u - u'A' + 10
                                                               : -1;
    return valor < base ? valor : -1;
}
}  // namespace

qint64 valor_numerico_inicial(const QString& texto)
{
    qsizetype i = 0;
    while (i < texto.size() && texto[i] == QLatin1Char(' '))
        ++i;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == QLatin1Char('+') || texto[i] == QLatin1Char('-')))
        negativo = texto[i++] == QLatin1Char('-');
    int base = 10;
    if (i < texto.size() && (texto[i] == QLatin1Char('$') || texto[i] == QLatin1Char('x') || texto[i] == QLatin1Char('X'))) {
        base = 16;
        ++i;
    } else if (i + 1 < texto.size() && texto[i] == QLatin1Char('0')
               && (texto[i + 1] == QLatin1Char('x') || texto[i + 1] == QLatin1Char('X'))) {
        base = 16;
        i += 2;
    }
    const qint64 tope = base == 10 ? 214748364 : 268435455;
    qint64 valor = 0;
    for (; i < texto.size(); ++i) {
        const int digito = valor_digito(texto[i], base);
        if (digito < 0 || valor > tope)
            return valor;
        valor = valor * base + digito;
    }
    return negativo ? -valor : valor;
}

QString numero_con_ceros(qint64 numero, int ancho)
{
    return relleno_ceros(QString::number(numero).rightJustified(ancho, QLatin1Char(' ')));
}

// The product is taken in extended precision, then to 18 significant digits,
// then to the nearest whole number with halves going up.
QString importe_lumo(double importe)
{
    long double producto = std::fabs(static_cast<long double>(importe)) * 100000.0L;
    char texto[64];
    std::snprintf(texto, sizeof texto, "%.17Le", producto);
    producto = std::floor(std::strtold(texto, nullptr) + 0.5L);
    std::snprintf(texto, sizeof texto, "%.0Lf", producto);
    const QString signo = importe < 0 ? QStringLiteral("-") : QStringLiteral("+");
    return signo + relleno_ceros(QString::fromLatin1(texto).rightJustified(17, QLatin1Char(' ')));
}

QString registro_cabecera(const TDocumento& documento, const TDatosCabecera& datos)
{
    const QString vencimiento = fecha_lumo(documento.fecha + documento.plazo);
    QString registro = QStringLiteral("C");
    registro += fecha_lumo(documento.fecha);
    registro += fijo(datos.codigo_tipo, 6);
    registro += numero_con_ceros(valor_numerico_inicial(documento.numero), 6);
    registro += blancos(6);
    registro += fijo(datos.moneda, 3);
    registro += fijo(datos.codigo_contable_cliente, 12);
    registro += fijo(documento.cliente, 31);
    registro += fijo(datos.ciudad, 20);
    registro += fijo(datos.direccion, 30);
    registro += fijo(datos.tipo_documento_cliente, 3);
    registro += fijo(datos.codigo_cliente, 12);
    registro += blancos(24);
    registro += QStringLiteral("00000+00000+00000+00000+");
    registro += QStringLiteral("02835800000");
    registro += blancos(3);
    registro += vencimiento;
    registro += vencimiento;
    registro += QStringLiteral("0000000000000");
    registro += documento.transporte.leftJustified(104, QLatin1Char(' '));
    registro += QStringLiteral("00000000000000      ").repeated(20);
    registro += QStringLiteral("00");
    registro += QStringLiteral("000000000000000000000+").repeated(24);
    return registro;
}

QString registro_linea(const TLineaDocumento& linea, const QString& codigo_contable)
{
    QString registro = QStringLiteral("LS");
    registro += fijo(codigo_contable, 12);
    registro += numero_con_ceros(qMax(linea.concepto, 0), 6);
    registro += blancos(4);
    registro += QStringLiteral("200000000100000");
    registro += importe_lumo(linea.importe);
    registro += QStringLiteral("+00000+00000+00000+00000+");
    registro += fijo(linea.descripcion, 40);
    registro += blancos(12);
    registro += QStringLiteral("00");
    return registro;
}

QByteArray contenido_archivo(const QStringList& registros)
{
    QByteArray contenido;
    for (const QString& registro : registros)
        contenido += texto_a_ansi(registro) + "\r\n";
    return contenido;
}

QString nombre_archivo_lumo(const QString& directorio, int numero)
{
    return directorio + QStringLiteral("LUMO") + numero_con_ceros(numero, 8) + QStringLiteral(".txt");
}
