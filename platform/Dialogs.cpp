#include "Dialogs.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
DialogService* installed = nullptr;

// One box on standard error: its first line under the program's name, then the rest.
void writeBox(const QString& first, const QStringList& rest = {})
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()), qPrintable(first));
    for (const QString& line : rest)
        std::fprintf(stderr, "%s\n", qPrintable(line));
}

// A process without windows writes every box out, so none is lost, and
// answers every question as cancelled.
class ConsoleDialogService : public DialogService {
public:
    void errorBox(const QString& message) override { writeBox(QStringLiteral("error: ") + message); }
    void informationBox(const QString& message) override { writeBox(message); }
    void reportWindow(const QString& caption, const QStringList& lines) override { writeBox(caption, lines); }

    bool inputBox(const QString& caption, const QString& prompt, QString&) override
    {
        writeBox(caption + QStringLiteral(": ") + prompt + QStringLiteral(" (cancelled: no window)"));
        return false;
    }

    bool selectFolder(const QString& caption, QString&) override
    {
        writeBox(caption + QStringLiteral(" (cancelled: no window)"));
        return false;
    }
};
}  // namespace

DialogService& dialogs()
{
    static ConsoleDialogService console;
    return installed ? *installed : console;
}

void setDialogService(DialogService* service)
{
    installed = service;
}
