#include "OdbcSources.h"

#include <sql.h>
#include <odbcinst.h>

QString odbcDataSourceDriver(OdbcList list, const QString& dataSource)
{
    if (dataSource.isEmpty())
        return {};
    UWORD previous = ODBC_BOTH_DSN;
    SQLGetConfigMode(&previous);
    SQLSetConfigMode(list == OdbcList::User ? ODBC_USER_DSN : ODBC_SYSTEM_DSN);
    char driver[1024] = {0};
    const QByteArray section = dataSource.toLocal8Bit();
    const int length = SQLGetPrivateProfileString(section.constData(), "Driver", "", driver, sizeof driver, "odbc.ini");
    SQLSetConfigMode(previous);
    return length > 0 ? QString::fromLocal8Bit(driver, length) : QString();
}
