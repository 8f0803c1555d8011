/*
 * Keeps each export's outcome as one row of explumoexp in the invoicing database, and checks that
 * the table can hold that outcome reliably. aseguro_tabla_resultados runs first. Through
 * reviso_tabla_resultados it creates a missing table, and it raises, with statements to run, when
 * the identity is not a key or, on MySQL, the engine has no transactions.
 * abro_resultado_exportacion then inserts the row with documentos -1. salvo_resultado_exportacion
 * sets the count inside the marks' transaction, but only while the row still holds -1, and
 * devuelvo_resultado_exportacion sets it to 0. doy_resultado_exportacion later gives up a row
 * still at -1 by writing 0, so a late salvo call matches no row and raises.
 */
#include "resultado_exportacion.h"

#include "Exception.h"
#include "Funciones.h"
#include "OrvQuery.h"

namespace {
// A row's documents while its export is under way.
constexpr int kEnCurso = -1;

const QString kTabla = QStringLiteral("explumoexp");

// This choice selects both the engine clause of the creation statement and the information_schema
// check.
bool es_mysql(const TOrvQuery& consulta)
{
    return consulta.Driver() == QLatin1String("MYSQL");
}

// The row must go or stay with the marks' transaction, whatever engine the
// server makes tables with by default.
QString creacion_tabla(const TOrvQuery& consulta)
{
    // identidad is the primary key, so a second insert with the same identity fails;
    // doy_resultado_exportacion depends on that failure to learn that the identity is already
    // taken.
    return QStringLiteral("create table explumoexp (identidad varchar(32) not null primary key, "
                          "archivo varchar(1000), numero integer, documentos integer)")
           + (es_mysql(consulta) ? QStringLiteral(" engine=InnoDB") : QString());
}

bool existe_tabla_resultados(TOrvQuery& consulta)
{
    // where 1=0 returns no rows, so opening the query only tests that the table and its column can
    // be read; any std::exception on opening is read as the table being absent.
    consulta.preparo({QStringLiteral("select identidad from explumoexp"), QStringLiteral("where 1=0")});
    try {
        consulta.setActive(true);
    } catch (const std::exception&) {
        return false;
    }
    consulta.Close();
    return true;
}

bool hay_identidades_repetidas(TOrvQuery& consulta)
{
    // count(*) minus count(distinct identidad) counts surplus rows: rows a, a, b give 3 - 2 = 1,
    // so repeats exist.
    consulta.preparo({QStringLiteral("select count(*) - count(distinct identidad) as repetidas"),
                      QStringLiteral("from explumoexp")});
    consulta.setActive(true);
    const bool repetidas = consulta.FieldByName(QStringLiteral("repetidas")).AsInteger() > 0;
    consulta.Close();
    return repetidas;
}

// MariaDB and MySQL say the table's engine and keys. A key on identidad alone,
// whole, makes the identity unique; an engine with transactions rolls the row
// back with the marks. Elsewhere the table is the program's own, made with its
// key, and every table rolls back.
TFallaTablaResultados reviso_en_mysql(TOrvQuery& consulta)
{
    // claves counts unique index entries on identidad with no prefix length whose index has no
    // other column, that is a key on identidad alone and whole. primaria counts entries of the
    // index named PRIMARY, on any columns. The left join keeps the table's row even when its
    // engine has no row in information_schema.engines.
    consulta.preparo({QStringLiteral("select t.engine, e.transactions,"),
                      QStringLiteral("(select count(*) from information_schema.statistics s"),
                      QStringLiteral("where s.table_schema=t.table_schema and s.table_name=t.table_name"),
                      QStringLiteral("and s.non_unique=0 and lower(s.column_name)='identidad' and s.sub_part is null"),
                      QStringLiteral("and not exists (select 1 from information_schema.statistics o"),
                      QStringLiteral("where o.table_schema=s.table_schema and o.table_name=s.table_name"),
                      QStringLiteral("and o.index_name=s.index_name and o.seq_in_index<>s.seq_in_index)) as claves,"),
                      QStringLiteral("(select count(*) from information_schema.statistics p"),
                      QStringLiteral("where p.table_schema=t.table_schema and p.table_name=t.table_name"),
                      QStringLiteral("and p.index_name='PRIMARY') as primaria"),
                      QStringLiteral("from information_schema.tables t"),
                      QStringLiteral("left join information_schema.engines e on e.engine=t.engine"),
                      QStringLiteral("where t.table_schema=database() and t.table_name=") + consulta.StrQuoted(kTabla)});
    consulta.setActive(true);
    TFallaTablaResultados falla;
    // No row means the table is absent from the current schema; existe false lets
    // aseguro_tabla_resultados create it.
    if (consulta.Eof()) {
        consulta.Close();
        falla.existe = false;
        falla.falla = QStringLiteral("la tabla explumoexp no existe");
        falla.arreglo = creacion_tabla(consulta);
        return falla;
    }
    const QString motor = consulta.FieldByName(QStringLiteral("engine")).AsString();
    const bool transaccional = consulta.FieldByName(QStringLiteral("transactions")).AsString() == QLatin1String("YES");
    const bool clave = consulta.FieldByName(QStringLiteral("claves")).AsInteger() > 0;
    const bool primaria = consulta.FieldByName(QStringLiteral("primaria")).AsInteger() > 0;
    consulta.Close();
    // Failures and their mending statements are gathered apart and then joined with "; ", so the
    // administrator gets one list in running order: the duplicate delete comes before the key it
    // would block, and the engine change comes last.
    QStringList fallas;
    QStringList arreglos;
    // The delete's inner select is wrapped in a derived table because MySQL refuses a delete whose
    // subquery reads the target table directly. It drops rows with documentos of 0 or below only
    // when the same identity also has a row above 0.
    if (!clave) {
        fallas << QStringLiteral("la tabla explumoexp no tiene clave primaria ni unica en la columna identidad, "
                                 "y sin ella una exportacion interrumpida se puede dar por no registrada cuando si se registro");
        // Without the key an export may have been given up after its marks
        // committed: its exported row, which the marks prove, is the one to keep.
        if (hay_identidades_repetidas(consulta))
            arreglos << QStringLiteral("delete from explumoexp where documentos<=0 and identidad in "
                                       "(select identidad from (select identidad from explumoexp where documentos>0) as exportadas)");
        // A table with a primary key of other columns keeps it.
        arreglos << (primaria ? QStringLiteral("alter table explumoexp add unique key (identidad)")
                              : QStringLiteral("alter table explumoexp add primary key (identidad)"));
    }
    if (!transaccional) {
        fallas << QStringLiteral("la tabla explumoexp usa el motor ") + motor
                      + QStringLiteral(", que no deshace sus filas cuando se deshacen las marcas de exportado");
        arreglos << QStringLiteral("alter table explumoexp engine=InnoDB");
    }
    // When both checks pass, both joins are empty, and aseguro_tabla_resultados reads that as a
    // table it can use.
    falla.falla = fallas.join(QStringLiteral("; "));
    falla.arreglo = arreglos.join(QStringLiteral("; "));
    return falla;
}

// The row is compared and changed by its identity alone.
QString donde(TOrvQuery& consulta, const QString& identidad)
{
    // StrQuoted quotes the identity as an SQL literal, so the identity is never pasted raw.
    return QStringLiteral("where identidad=") + consulta.StrQuoted(identidad);
}
}  // namespace

TFallaTablaResultados reviso_tabla_resultados(TOrvQuery& consulta)
{
    // Only MySQL is inspected for keys and engine; every other driver gets just the existence
    // probe.
    if (es_mysql(consulta))
        return reviso_en_mysql(consulta);
    TFallaTablaResultados falla;
    if (!existe_tabla_resultados(consulta)) {
        falla.existe = false;
        falla.falla = QStringLiteral("la tabla explumoexp no existe");
        falla.arreglo = creacion_tabla(consulta);
    }
    return falla;
}

void aseguro_tabla_resultados(TOrvQuery& consulta)
{
    TFallaTablaResultados falla = reviso_tabla_resultados(consulta);
    // Creation is tried only for a missing table; a table that exists with a wrong key or engine
    // is never altered here.
    if (!falla.existe) {
        try {
            consulta.preparo({creacion_tabla(consulta)});
            consulta.ExecSQL();
        } catch (const std::exception& error) {
            // Made this moment by another copy of the program, or not ours to make.
            falla.falla += QStringLiteral(" y el usuario del programa no la pudo crear (") + texto_error(error)
                           + QStringLiteral(")");
        }
        // The table is checked again after the attempt. If it now exists, that later result
        // replaces the first, so a table made meanwhile by another copy drops the creation error.
        const TFallaTablaResultados despues = reviso_tabla_resultados(consulta);
        if (despues.existe)
            falla = despues;
    }
    // An empty falla means the table can be used; otherwise the message carries both the reason
    // and the statements to run.
    if (falla.falla.isEmpty())
        return;
    throw Exception(QStringLiteral("No se puede exportar: ") + falla.falla
                    + QStringLiteral(". En esa tabla de la base de datos de facturacion cada exportacion deja su resultado, "
                                     "que despues de una falla dice si sus documentos quedaron exportados. "
                                     "Un administrador de la base de datos debe ejecutar: ")
                    + falla.arreglo + QStringLiteral(". No se genero ningun archivo y ningun documento quedo marcado."));
}

void abro_resultado_exportacion(TOrvQuery& consulta, const QString& identidad, const QString& archivo, int numero)
{
    // The row starts at kEnCurso (-1); with the key in place, opening the same identity twice
    // fails.
    consulta.preparo(sentencia_resultado(consulta, identidad, archivo, numero, kEnCurso));
    consulta.ExecSQL();
}

void salvo_resultado_exportacion(TOrvQuery& consulta, const QString& identidad, int documentos)
{
    // The documentos=-1 condition makes this a compare-and-set. If doy_resultado_exportacion
    // already wrote 0, no row matches and RowsAffected is 0.
    consulta.preparo({QStringLiteral("update explumoexp set documentos=") + QString::number(documentos),
                      donde(consulta, identidad),
                      QStringLiteral("and documentos=") + QString::number(kEnCurso)});
    consulta.ExecSQL();
    if (consulta.RowsAffected() != 1)
        throw Exception(QStringLiteral("La exportacion ") + identidad
                        + QStringLiteral(" se dio por interrumpida mientras marcaba sus documentos."));
}

void devuelvo_resultado_exportacion(TOrvQuery& consulta, const QString& identidad)
{
    // There is no condition on documentos, so it overwrites whatever count was set before.
    consulta.preparo({QStringLiteral("update explumoexp set documentos=0"), donde(consulta, identidad)});
    consulta.ExecSQL();
}

// Giving the row up takes its lock: an export still open elsewhere that has
// set its documents holds it, and this waits for its end.
ResultadoExportacion doy_resultado_exportacion(TOrvQuery& consulta, const QString& identidad, bool fila_en_curso)
{
    if (fila_en_curso) {
        // This gives up only a row still under way. If the export's transaction has already
        // updated the row, this waits for that transaction and then finds nothing to match once it
        // commits.
        consulta.preparo({QStringLiteral("update explumoexp set documentos=0"), donde(consulta, identidad),
                          QStringLiteral("and documentos=") + QString::number(kEnCurso)});
        consulta.ExecSQL();
        // RowsAffected 0 means the row is already final or missing; the select below tells which.
        if (consulta.RowsAffected() == 1)
            return ResultadoExportacion::Abandonada;
    } else {
        try {
            // For an old-version export with no row, inserting one with 0 documents claims the
            // identity, so that export's own later insert collides with the key.
            consulta.preparo(sentencia_resultado(consulta, identidad, QString(), 0, 0));
            consulta.ExecSQL();
            return ResultadoExportacion::Abandonada;
        } catch (const std::exception&) {
            // Its key is taken: the row below says what became of it.
        }
    }
    consulta.preparo({QStringLiteral("select documentos from explumoexp"), donde(consulta, identidad)});
    consulta.setActive(true);
    if (consulta.Eof()) {
        consulta.Close();
        return ResultadoExportacion::Desconocida;
    }
    const int documentos = consulta.FieldByName(QStringLiteral("documentos")).AsInteger();
    consulta.Close();
    // Only a count above 0 means the marks committed; 0 or below reads as given up.
    return documentos > 0 ? ResultadoExportacion::Exportada : ResultadoExportacion::Abandonada;
}

QStringList sentencia_resultado(TOrvQuery& consulta, const QString& identidad, const QString& archivo, int numero,
                                int documentos)
{
    // identidad and archivo are quoted with StrQuoted; numero and documentos go in as plain
    // numbers.
    return {QStringLiteral("insert into explumoexp (identidad, archivo, numero, documentos)"),
            QStringLiteral("values (") + consulta.StrQuoted(identidad) + QStringLiteral(", ") + consulta.StrQuoted(archivo)
                + QStringLiteral(", ") + QString::number(numero) + QStringLiteral(", ") + QString::number(documentos)
                + QStringLiteral(")")};
}
