// SQL literals in the dialect of the query's connection, and the schema changes
// that add a column or set one column on every row.
#include "OrvQuery.h"
#include "DatabaseError.h"

#include <cmath>

namespace {
QString quoted(const QString& text)
{
    return QLatin1Char('\'') + text + QLatin1Char('\'');
}

// Every odd run of backslashes that ends at a quote or at the end of the text,
// doubled: a server that reads backslashes as escapes then sees such a run as
// pairs, so the literal ends where a server that does not ends it.
QString barras_antes_de_comilla_dobladas(const QString& texto)
{
    QString salida;
    salida.reserve(texto.size() + 8);
    qsizetype corrida = 0;
    for (qsizetype i = 0; i <= texto.size(); ++i) {
        const bool fin = i == texto.size();
        if (!fin && texto[i] == QLatin1Char('\\')) {
            ++corrida;
            continue;
        }
        const bool expuesta = corrida % 2 == 1 && (fin || texto[i] == QLatin1Char('\''));
        salida += QString(expuesta ? 2 * corrida : corrida, QLatin1Char('\\'));
        corrida = 0;
        if (!fin)
            salida += texto[i];
    }
    return salida;
}

bool tiene_suplementarios(const QString& texto)
{
    for (const QChar c : texto)
        if (c.isSurrogate())
            return true;
    return false;
}

// The column type a field type is added with; empty text for types never added.
QString tipo_columna(TFieldType tipo, int largo, const QString& doble)
{
    switch (tipo) {
    case ftString:
        return QStringLiteral("varchar(%1)").arg(largo);
    case ftInteger:
        return QStringLiteral("integer");
    case ftFloat:
        return doble;
    case ftDateTime:
        return QStringLiteral("date");
    default:
        return {};
    }
}
}  // namespace

QString TOrvQuery::fecha_sql(TDateTime f) const
{
    const bool conHora = f - std::trunc(f) != 0;
    if (TDriver == QLatin1String("INTERBASE") || TDriver == QLatin1String("SQLSERVER"))
        return quoted(FormatDateTime(conHora ? QStringLiteral("MM/dd/yyyy HH:nn:ss") : QStringLiteral("MM/dd/yyyy"), f));
    if (TDriver == QLatin1String("ACCESS"))
        return QString::number(f, 'f', 10);
    if (TDriver == QLatin1String("SYBASE") || TDriver == QLatin1String("MYSQL"))
        return quoted(FormatDateTime(QStringLiteral("yyyy-MM-dd HH:nn:ss"), f));
    if (TDriver == QLatin1String("ORACLE"))
        return quoted(FormatDateTime(conHora ? QStringLiteral("DD/MM/YY HH:nn:ss") : QStringLiteral("DD/MM/YY"), f));
    return {};
}

QString TOrvQuery::bool_sql(bool valor) const
{
    if (TDriver == QLatin1String("INTERBASE") || TDriver == QLatin1String("SQLSERVER")
        || TDriver == QLatin1String("MYSQL") || TDriver == QLatin1String("ORACLE"))
        return valor ? QStringLiteral("'T'") : QStringLiteral("'F'");
    if (TDriver == QLatin1String("ACCESS"))
        return valor ? QStringLiteral("-1") : QStringLiteral("0");
    if (TDriver == QLatin1String("DEFAULT"))
        return valor ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return {};
}

QString TOrvQuery::DoubleDef() const
{
    return TDriver == QLatin1String("ACCESS") ? QStringLiteral("DOUBLE") : QStringLiteral("DOUBLE PRECISION");
}

TextoRechazado TOrvQuery::doy_texto_rechazado(const QString& s) const
{
    if (s.contains(QChar(0)))
        return TextoRechazado::Nulo;
    const OdbcConnection* conexion = conexion_abierta();
    if (conexion && !conexion->takesSupplementaryCharacters() && tiene_suplementarios(s))
        return TextoRechazado::Suplementarios;
    return TextoRechazado::Ninguno;
}

QString TOrvQuery::StrQuoted(const QString& s, bool, bool) const
{
    // What would be stored or looked up would not be what was given.
    const TextoRechazado rechazo = doy_texto_rechazado(s);
    if (rechazo == TextoRechazado::Nulo)
        throw EDatabaseError(QStringLiteral("El texto contiene el carácter nulo y no se envía a la base de datos: %1")
                                 .arg(QString(s).replace(QChar(0), QLatin1String("\\0"))));
    const OdbcConnection* conexion = conexion_abierta();
    if (rechazo == TextoRechazado::Suplementarios)
        throw EDatabaseError(QStringLiteral("El texto tiene caracteres que la base de datos %1 no recibe intactos en "
                                            "una instrucción y no se envía: %2")
                                 .arg(conexion->dbmsName(), s));
    if (s.isEmpty() && TDriver == QLatin1String("ACCESS"))
        return QStringLiteral("' '");
    // The server's own reading decides where it knows one; otherwise the
    // dialect's: MariaDB and MySQL read a backslash as an escape (the connection
    // keeps the session in that mode), and a server of unknown kind may read
    // them either way, so only the runs that could escape a quote are doubled.
    const BackslashReading lectura = conexion ? conexion->backslashReading() : BackslashReading::Unknown;
    QString texto = s;
    if (lectura == BackslashReading::Escape
        || (lectura == BackslashReading::Unknown && TDriver == QLatin1String("MYSQL")))
        texto.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    else if (lectura == BackslashReading::Unknown && TDriver.isEmpty())
        texto = barras_antes_de_comilla_dobladas(texto);
    texto.replace(QLatin1Char('\''), QLatin1String("''"));
    const QString literal = quoted(texto);
    if (lectura != BackslashReading::Unknown)
        FLiterales.insert(literal, s);
    return literal;
}

QString TOrvQuery::FloatToStr(double valor) const
{
    const QString texto = QString::number(valor, 'f', 6);
    // A value that rounds to zero is written without a sign.
    return texto == QLatin1String("-0.000000") ? texto.mid(1) : texto;
}

TDateTime TOrvQuery::strYYYYMMDDtodate(const QString& s) const
{
    const QString fecha = s.mid(6, 2) + QLatin1Char('/') + s.mid(4, 2) + QLatin1Char('/') + s.mid(0, 4);
    formatSettings().ShortDateFormat = QStringLiteral("dd/MM/yyyy");
    TDateTime valor = 0;
    return TryStrToDate(fecha, valor) ? valor : 0;
}

bool TOrvQuery::ejecuto_sin_error(const QStringList& lineas)
{
    preparo(lineas);
    bool ejecutado = true;
    try {
        ExecSQL();
    } catch (const std::exception&) {
        ejecutado = false;
    }
    setActive(false);
    return ejecutado;
}

bool TOrvQuery::verificar_campo(const QString& campo, const QString& tabla, TFieldType Tipo_dato, int largo,
                                const QString&)
{
    const QString tipo = tipo_columna(Tipo_dato, largo, DoubleDef());
    if (tipo.isEmpty())
        return false;
    return ejecuto_sin_error(
        {QStringLiteral("alter table ") + tabla + QStringLiteral(" add ") + campo + QLatin1Char(' ') + tipo});
}

bool TOrvQuery::verificar_campo_existencia(const QString& campo, const QString& tabla, TFieldType Tipo_dato,
                                           int largo, const QString& Condicion_where)
{
    // No row is needed: the probe only has to compile.
    if (ejecuto_sin_error({QStringLiteral("select ") + campo + QStringLiteral(" from ") + tabla,
                           QStringLiteral("where 1=0")}))
        return true;
    return verificar_campo(campo, tabla, Tipo_dato, largo, Condicion_where);
}

bool TOrvQuery::set_value_for_all(const QString& campo, const QString& tabla, const QString& value,
                                  TFieldType Tipo_dato)
{
    QString literal;
    if (Tipo_dato == ftString)
        literal = StrQuoted(value, true, true);
    else if (Tipo_dato == ftInteger || Tipo_dato == ftFloat)
        literal = value;
    if (literal.isEmpty())
        return false;
    return ejecuto_sin_error(
        {QStringLiteral("update ") + tabla + QStringLiteral(" set ") + campo + QStringLiteral(" = ") + literal,
         QStringLiteral("where 1=1")});
}
