/*
 * Error-reporting helpers and two text rewriters. The report window's lines are built by
 * lineas_error_sistema, with texto_error giving the error's own text. reemplazo does literal
 * pattern replacement, and codifico_html uses it to turn "$" and Latin-1 characters into numeric
 * character references.
 */
#include "Funciones.h"
#include "Dialogs.h"
#include "Exception.h"
#include "TextRules.h"

#include <QStringList>

QString texto_error(const std::exception& error)
{
    // The program's own Exception carries its message as a QString; any other exception's what()
    // is decoded from the local 8-bit encoding.
    if (const auto* own = dynamic_cast<const Exception*>(&error))
        return own->message();
    return QString::fromLocal8Bit(error.what());
}

void mensaje_error(const QString& mensaje)
{
    dialogs().errorBox(mensaje);
}

QStringList lineas_error_sistema(const QString& formulario, const QString& descripcion, const std::exception* error,
                                 const QString& otros_datos)
{
    // With a null error the result has four lines, the third being blank; with an error there are
    // five.
    QStringList lines;
    lines << QStringLiteral("Formulario: ") + formulario;
    lines << QStringLiteral("Descripción: ") + descripcion;
    if (error)
        lines << QStringLiteral("Error: ") + texto_error(*error);
    lines << QString();
    lines << QStringLiteral("Otros Datos: ") + otros_datos;
    return lines;
}

void muestro_error_sistema(const QString& formulario, const QString& descripcion, const std::exception* error,
                           const QString& otros_datos)
{
    dialogs().reportWindow(QStringLiteral("Error de sistema"),
                           lineas_error_sistema(formulario, descripcion, error, otros_datos));
}

QString codifico_html(const QString& texto)
{
    QString text = reemplazo(texto, QStringLiteral("$"), QStringLiteral("&#036;"), rfReplaceAll);
    // Every code from U+00A1 to U+00FF except U+00AD is replaced by its decimal reference, e.g.
    // "é" (233) becomes "&#233;". A soft hyphen passes through unchanged.
    for (char16_t code = 0xA1; code <= 0xFF; ++code)
        if (code != 0xAD)
            text = reemplazo(text, QString(QChar(code)), QStringLiteral("&#%1;").arg(int(code)), rfReplaceAll);
    return reemplazo(text, QString(QChar(0xA0)), QStringLiteral("&#160;"), rfReplaceAll);
}

QString reemplazo(const QString& texto, const QString& patron, const QString& nuevo, int flags)
{
    // An empty pattern would never advance i, so the text comes back unchanged.
    if (patron.isEmpty())
        return texto;
    const bool ignoreCase = flags & rfIgnoreCase;
    // Matching runs on upper-cased copies, but every copied character comes from the original
    // texto, so unreplaced text keeps its case. For example, "aXbx" with pattern "x" and both
    // flags gives "a-b-".
    const QString text = ignoreCase ? asciiUpper(texto) : texto;
    const QString pattern = ignoreCase ? asciiUpper(patron) : patron;
    QString result;
    qsizetype i = 0;
    while (i < texto.size()) {
        if (QStringView(text).mid(i).startsWith(pattern)) {
            result += nuevo;
            i += pattern.size();
            // Without rfReplaceAll the rest of the text is appended untouched after the first
            // match.
            if (!(flags & rfReplaceAll))
                return result + texto.mid(i);
        } else {
            result += texto[i++];
        }
    }
    return result;
}
