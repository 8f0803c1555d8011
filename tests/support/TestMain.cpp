// Test entry: an offscreen Qt application, scripted dialogs, and ODBC lists and
// settings of this process's own, copied from the test build's. The tests of
// the model alone run without windows, in a core application.
#include "ScriptedDialogs.h"
#include "TestDatabases.h"

#ifdef VARNEL_TEST_SIN_VENTANAS
#include <QCoreApplication>
using AplicacionPrueba = QCoreApplication;
#else
#include <QApplication>
#include <QFont>
using AplicacionPrueba = QApplication;
#endif
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {
QString requiredEnvironment(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    if (value.isEmpty() || !value.startsWith(QStringLiteral(VARNEL_TEST_ENV_DIR))) {
        fprintf(stderr, "%s must point into %s (run the tests through ctest)\n", name, VARNEL_TEST_ENV_DIR);
        std::exit(2);
    }
    return value;
}

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QString& name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + QLatin1Char('/') + name, to + QLatin1Char('/') + name);
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const QString userList = requiredEnvironment("ODBCINI");
    const QString systemFolder = requiredEnvironment("ODBCSYSINI");
    requiredEnvironment("XDG_CONFIG_HOME");

    // Each test process writes to its own copies, so parallel tests never meet.
    QTemporaryDir own;
    QFile::copy(userList, own.filePath(QStringLiteral("odbc.ini")));
    copyFolder(systemFolder, own.filePath(QStringLiteral("sys")));
    QDir().mkpath(own.filePath(QStringLiteral("xdg")));
    qputenv("ODBCINI", own.filePath(QStringLiteral("odbc.ini")).toLocal8Bit());
    qputenv("ODBCSYSINI", own.filePath(QStringLiteral("sys")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", own.filePath(QStringLiteral("xdg")).toLocal8Bit());

    AplicacionPrueba app(argc, argv);
#ifndef VARNEL_TEST_SIN_VENTANAS
    // The desktop's font at the 8 points the windows were laid out for, so
    // that their designed sizes can be checked; larger fonts are tried apart.
    QFont fuente = QApplication::font();
    fuente.setPointSize(8);
    QApplication::setFont(fuente);
#endif
    setDialogService(&scriptedDialogs());
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    releaseTestConnections();
    setDialogService(nullptr);
    return result;
}
