#include "resultado_exportacion.h"

#include "OrvQuery.h"

namespace {
bool existe_tabla_resultados(TOrvQuery& consulta)
{
    consulta.preparo({QStringLiteral("select identidad from explumoexp"), QStringLiteral("where 1=0")});
    try {
        consulta.setActive(true);
    } catch (const std::exception&) {
        return false;
    }
    consulta.Close();
    return true;
}
}  // namespace

void aseguro_tabla_resultados(TOrvQuery& consulta)
{
    if (existe_tabla_resultados(consulta))
        return;
    try {
        // The row must go or stay with the marks' transaction, whatever engine
        // the server makes tables with by default.
        const QString motor = consulta.Driver() == QLatin1String("MYSQL") ? QStringLiteral(" engine=InnoDB") : QString();
        consulta.preparo({QStringLiteral("create table explumoexp (identidad varchar(32) not null primary key, "
                                         "archivo varchar(1000), numero integer, documentos integer)")
                          + motor});
        consulta.ExecSQL();
    } catch (const std::exception&) {
        // Made this moment by another copy of the program; any other failure is the CREATE's own.
        if (existe_tabla_resultados(consulta))
            return;
        throw;
    }
}

void salvo_resultado_exportacion(TOrvQuery& consulta, const QString& identidad, const QString& archivo, int numero,
                                 int documentos)
{
    consulta.preparo({QStringLiteral("insert into explumoexp (identidad, archivo, numero, documentos)"),
                      QStringLiteral("values (") + consulta.StrQuoted(identidad) + QStringLiteral(", ")
                          + consulta.StrQuoted(archivo) + QStringLiteral(", ") + QString::number(numero)
                          + QStringLiteral(", ") + QString::number(documentos) + QStringLiteral(")")});
    consulta.ExecSQL();
}

// The row of no documents takes the identity's key: an export still open
// elsewhere waits on it, then fails to commit.
ResultadoExportacion doy_resultado_exportacion(TOrvQuery& consulta, const QString& identidad)
{
    aseguro_tabla_resultados(consulta);
    try {
        salvo_resultado_exportacion(consulta, identidad, QString(), 0, 0);
        return ResultadoExportacion::Abandonada;
    } catch (const std::exception&) {
        consulta.preparo({QStringLiteral("select documentos from explumoexp"),
                          QStringLiteral("where identidad=") + consulta.StrQuoted(identidad)});
        consulta.setActive(true);
        if (consulta.Eof())
            throw;
        const int documentos = consulta.FieldByName(QStringLiteral("documentos")).AsInteger();
        consulta.Close();
        return documentos > 0 ? ResultadoExportacion::Exportada : ResultadoExportacion::Abandonada;
    }
}
