#pragma once
// A statement run through the ODBC API with text parameters: each "?" of the
// statement takes one text exactly as given, so its meaning never depends on
// how the server reads a literal. A text goes as its UTF-8 bytes with their
// exact length, for connections whose character set is UTF-8 (the MariaDB
// driver, as Qt SQL's binding through it, adds a NUL to a wide text that holds
// a character beyond ASCII).
#include <QString>
#include <QStringList>

#include <sql.h>

struct TextParametersRun {
    bool ok = false;
    // Rows the statement changed, as the driver counts them; -1 when unknown.
    qint64 rowsAffected = -1;
    // The driver's words on a failure; empty when it said none (the statement
    // never reached it).
    QString error;
};

// On a connection whose character set is UTF-8.
TextParametersRun runWithTextParameters(SQLHDBC connection, const QString& statement, const QStringList& values);
