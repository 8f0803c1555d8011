#pragma once
// The user and system lists of ODBC data sources (unixODBC's odbc.ini files).
#include <QString>

enum class OdbcList { User, System };

// The driver name of a data source in one list, or empty text when the list
// has no such source. Data-source names compare without regard to case. A driver
// named by its library's path gives the odbcinst.ini entry of that library, or
// empty text when none registers it.
QString odbcDataSourceDriver(OdbcList list, const QString& dataSource);
