#pragma once
// An ADO connection that learns the SQL dialect of its ODBC data source each
// time it opens, and gives the column type for a double in that dialect.
#include "OdbcConnection.h"

#include <QString>

class TADOConnectionEx : public AdoConnection {
public:
    // The dialect kind; empty until an open detects one or a caller writes it.
    const QString& Driver() const { return TDriver; }
    void setDriver(const QString& value) { TDriver = value; }

    QString DoubleDefinition() const;

    // Sets Driver from the driver of the data source a connection string names;
    // leaves it as it was when no source or no known driver is found.
    void detecto_driver(const QString& connectionString);

protected:
    void DoConnect() override;

private:
    QString TDriver;
};

// The data-source name after "Data Source" and one character, up to ";" or the end.
QString doy_origen_datos(const QString& connectionString);
