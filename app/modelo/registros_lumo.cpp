#include "registros_lumo.h"

#include "Funciones.h"
#include "AnsiCodePage.h"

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
    registro += QStringLiteral("00000000000000      ").repeated(20);
    registro += QStringLiteral("00");
    registro += QStringLiteral("000000000000000000000+").repeated(24);
    return registro;
}

QString registro_linea(const TLineaDocumento& linea, const QString& codigo_contable)
{
    QString registro = QStringLiteral("LS");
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
