// Change stamps of the tables a query object changes, kept in TABLESUPDATE, and
// the allocation of a table's next code reserved by an insert of its key alone.
#include "OrvQuery.h"
#include "Funciones.h"
#include "TextRules.h"
#include "DatabaseError.h"

#include <limits>

namespace {
// Reserving inserts tried before giving up: an insert that fails for another
// reason than a taken code (a missing table, a required column) fails every time.
constexpr int kIntentosReserva = 10;

// The present moment as a stamp: two stamps compare as texts in time order.
QString sello_actual()
{
    return FormatDateTime(QStringLiteral("yyyyMMddhhnnsszzz"), Now());
}

// The code after the table's highest one; a table already at the highest
// 32-bit code has no next one.
int siguiente_codigo(const Field& maximo, const QString& tabla)
{
    if (maximo.AsFloat() >= std::numeric_limits<int>::max())
        throw EDatabaseError(QStringLiteral("No quedan códigos para %1: ya usa el mayor, %2")
                                 .arg(tabla)
                                 .arg(std::numeric_limits<int>::max()));
    return maximo.AsInteger() + 1;
}

QStringList lineas_maximo(const QString& tabla, const QString& clave)
{
    return {QStringLiteral("SELECT MAX(") + clave + QStringLiteral(") AS MaxCodigo From ") + tabla};
}

QStringList lineas_reserva(const QString& tabla, const QString& clave, int codigo)
{
    return {QStringLiteral("INSERT INTO ") + tabla + QStringLiteral(" (") + clave + QStringLiteral(") Values ("),
            QString::number(codigo) + QStringLiteral(")")};
}

QStringList lineas_borrado(const QString& tabla, const QString& clave, int codigo)
{
    return {QStringLiteral("delete from ") + tabla,
            QStringLiteral("where ") + clave + QStringLiteral(" = ") + QString::number(codigo)};
}
}  // namespace

QString quito_dobles_espacios(const QString& texto)
{
    QString resultado = texto;
    while (resultado.contains(QLatin1String("  ")))
        resultado.replace(QLatin1String("  "), QLatin1String(" "));
    return resultado;
}

QString TOrvQuery::doy_tabla_sql(const QString& sentencia)
{
    QString texto = sentencia;
    for (const QChar separador : {QLatin1Char('\r'), QLatin1Char('\n'), QLatin1Char('\t')})
        texto.replace(separador, QLatin1Char(' '));
    texto = asciiUpper(recorto(quito_dobles_espacios(texto)));
    const QString verbo = doy_campo(texto, 1, QLatin1Char(' '), true);
    if (verbo == QLatin1String("UPDATE"))
        return doy_campo(texto, 2, QLatin1Char(' '), true);
    if (verbo == QLatin1String("DELETE") || verbo == QLatin1String("INSERT"))
        return doy_campo(texto, 3, QLatin1Char(' '), true);
    return {};
}

void TOrvQuery::Seteo_Vigencia(const QString& tabla, const QString& Vigencia)
{
    if (!FValidarUpdate || asciiUpper(tabla) == QLatin1String("TABLESUPDATE"))
        return;
    const QString vigencia = Vigencia.isEmpty() ? sello_actual() : Vigencia;
    // The first stamp of a table makes its row; later ones fail this insert on the unique index.
    try {
        preparo({QStringLiteral("insert into TABLESUPDATE (tabla) values (") + StrQuoted(tabla, true, true)
                 + QStringLiteral(")")});
        ExecSQL();
    } catch (const std::exception&) {
    }
    try {
        preparo({QStringLiteral("update TABLESUPDATE set vigencia=") + StrQuoted(vigencia, true, true),
                 QStringLiteral("where tabla=") + StrQuoted(tabla, true, true)});
        ExecSQL();
    } catch (const std::exception&) {
    }
}

bool TOrvQuery::Datos_Vigentes(const QString& tabla)
{
    if (!FValidarUpdate)
        return true;
    if (tabla.isEmpty())
        return false;
    QString vigencia;
    bool leida = true;
    try {
        preparo({QStringLiteral("select vigencia from TABLESUPDATE"),
                 QStringLiteral("where tabla=") + StrQuoted(tabla, true, true)});
        setActive(true);
    } catch (const std::exception&) {
        leida = false;
    }
    if (!leida) {
        // Any failure of the read is taken for a missing table.
        const QString creacion[] = {
            QStringLiteral("create table TABLESUPDATE (tabla varchar(100), vigencia varchar(20))"),
            QStringLiteral("create unique index TABLESUPDATEpx on TABLESUPDATE (tabla)"),
        };
        for (const QString& sentencia : creacion) {
            try {
                preparo({sentencia});
                ExecSQL();
            } catch (const std::exception&) {
            }
        }
        vigencia = sello_actual();
    } else if (Eof()) {
        vigencia = sello_actual();
        Seteo_Vigencia(tabla, vigencia);
    } else {
        vigencia = FieldByName(QStringLiteral("vigencia")).AsString();
    }
    if (vigencia <= LastUpdate)
        return true;
    LastUpdate = vigencia;
    return false;
}

int TOrvQuery::ProximoCodigo(const QString& Tabla, int ValorID, const QString& nombre_clave)
{
    preparo(lineas_maximo(Tabla, nombre_clave));
    try {
        setActive(true);
    } catch (const std::exception& error) {
        if (VerMensajeError)
            muestro_error_sistema(QStringLiteral("OrvQuery"), QStringLiteral("Error al obtener el MAX"), &error,
                                  SQL().Text());
        return 0;
    }
    if (ValorID != 0) {
        preparo(lineas_borrado(Tabla, nombre_clave, ValorID));
        ExecSQL();
        preparo(lineas_reserva(Tabla, nombre_clave, ValorID));
        ExecSQL();
        setActive(false);
        SQL().Clear();
        return ValorID;
    }

    // The attempts stop at the highest code rather than count past it.
    const int primero = siguiente_codigo(FieldByName(QStringLiteral("MaxCodigo")), Tabla);
    const int intentos = int(std::min<qint64>(kIntentosReserva, qint64(std::numeric_limits<int>::max()) - primero + 1));
    for (int intento = 0; intento < intentos; ++intento) {
        const int candidato = primero + intento;
        preparo(lineas_reserva(Tabla, nombre_clave, candidato));
        try {
            ExecSQL();
            return candidato;
        } catch (const std::exception& error) {
            // Another program took this code first; the next one is tried.
            if (VerMensajeError)
                muestro_error_sistema(QStringLiteral("OrvQuery"), QStringLiteral("Error al intentar hacer el insert"),
                                      &error, SQL().Text());
        }
    }
    return 0;
}

int TOrvQuery::ProximoCodigoNombre(const QString& Tabla, const QString& campo, int ValorID)
{
    if (Tipo != BDSqlConn && Tipo != BDAdo && Tipo != BDFireDac)
        return 0;
    // Straight to the dataset: no parameters, no UPDATE guard, no log and no stamps.
    auto& consulta = *static_cast<OdbcDataset*>(dataset());
    const auto ejecuto = [&consulta](const QStringList& lineas) {
        consulta.Close();
        consulta.SQL().setLines(lineas);
        consulta.ExecSQL();
    };

    if (ValorID != 0) {
        ejecuto(lineas_borrado(Tabla, campo, ValorID));
        ejecuto(lineas_reserva(Tabla, campo, ValorID));
        consulta.Close();
        consulta.SQL().Clear();
        return ValorID;
    }

    for (int intento = 0; intento < kIntentosReserva; ++intento) {
        consulta.Close();
        consulta.SQL().setLines(lineas_maximo(Tabla, campo));
        consulta.Open();
        const int candidato = siguiente_codigo(FieldByName(QStringLiteral("MaxCodigo")), Tabla);
        try {
            ejecuto(lineas_reserva(Tabla, campo, candidato));
            return candidato;
        } catch (const std::exception&) {
            // Taken meanwhile: the new maximum decides the next candidate.
        }
    }
    return 0;
}
