// Widening of a text column in the dialect of a query's connection.
#include "Funciones.h"
#include "OrvQuery.h"

// Answers false without preparing consulta when the driver is none of SQLSERVER, ACCESS, MYSQL or
// INTERBASE (compared case by case), and false after showing the error when execution throws.
// Example: tabla CLIENTES, campo NOMBRE, largo 40 on MYSQL gives "ALTER TABLE CLIENTES MODIFY
// NOMBRE varchar(40)".
bool amplio_campo(const QString& tabla, const QString& campo, int largo, TOrvQuery& consulta)
{
    const QString tipo = QStringLiteral(" varchar(%1)").arg(largo);
    const QString motor = consulta.Driver();
    QString sentencia;
    if (motor == QLatin1String("SQLSERVER") || motor == QLatin1String("ACCESS"))
        sentencia = QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ALTER COLUMN ") + campo + tipo;
    else if (motor == QLatin1String("MYSQL"))
        sentencia = QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" MODIFY ") + campo + tipo;
    else if (motor == QLatin1String("INTERBASE"))
        sentencia = QStringLiteral("ALTER TABLE ") + tabla + QStringLiteral(" ALTER ") + campo + QStringLiteral(" type")
                    + tipo;
    if (sentencia.isEmpty())
        return false;
    // Closes consulta before replacing whatever text it held.
    consulta.preparo({sentencia});
    try {
        consulta.ExecSQL();
    } catch (const std::exception& error) {
        mensaje_error(texto_error(error));
        return false;
    }
    return true;
}
