/*
 * Finds the driver of one data source in unixODBC's user or system odbc.ini. The installer's
 * config mode is switched to that list for the read and then restored. When odbc.ini names a
 * library path instead of a driver, the installed drivers are searched for the odbcinst.ini entry
 * whose Driver resolves to the same file.
 */
#include "OdbcSources.h"

#include <QFileInfo>
#include <QStringList>

#include <sql.h>
#include <odbcinst.h>

namespace {
QString profileString(const QByteArray& section, const char* key, const char* file)
{
    char value[1024] = {0};
    const int length = SQLGetPrivateProfileString(section.constData(), key, "", value, sizeof value, file);
    return length > 0 ? QString::fromLocal8Bit(value, length) : QString();
}

bool sameLibrary(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    const QString canonical = QFileInfo(a).canonicalFilePath();
    // A path that does not exist canonicalises to empty text, so two missing files never match
    // here.
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

// The odbcinst.ini entry that registers a driver library, or empty text.
QString driverRegisteredFor(const QString& library)
{
    char names[16384] = {0};
    WORD used = 0;
    if (!SQLGetInstalledDrivers(names, sizeof names, &used))
        return {};
    // The list holds NUL-terminated names and ends at an empty one; the zeroed buffer supplies
    // that ending.
    for (const char* name = names; *name; name += qstrlen(name) + 1) {
        const QByteArray section(name);
        if (sameLibrary(profileString(section, "Driver", "odbcinst.ini"), library))
            return QString::fromLocal8Bit(section);
    }
    return {};
}
}  // namespace

QString odbcDataSourceDriver(OdbcList list, const QString& dataSource)
{
    if (dataSource.isEmpty())
        return {};
    // The previous mode is put back so that later installer calls read the list they expect.
    UWORD previous = ODBC_BOTH_DSN;
    SQLGetConfigMode(&previous);
    SQLSetConfigMode(list == OdbcList::User ? ODBC_USER_DSN : ODBC_SYSTEM_DSN);
    const QString driver = profileString(dataSource.toLocal8Bit(), "Driver", "odbc.ini");
    SQLSetConfigMode(previous);
    // odbc.ini may name the driver's library instead of its entry.
    if (driver.startsWith(QLatin1Char('/')))
        return driverRegisteredFor(driver);
    return driver;
}
