#pragma once
// Every modal box of the system goes through one service, so that tests can
// answer and record them instead of blocking on a real window.
#include <QString>
#include <QStringList>

class DialogService {
public:
    virtual ~DialogService() = default;

    // A modal box with the error icon and one OK button.
    virtual void errorBox(const QString& message) = 0;
    // A modal box with the information icon and one OK button.
    virtual void informationBox(const QString& message) = 0;
    // The modal report window: caption, then one line of an editable text box per entry.
    virtual void reportWindow(const QString& caption, const QStringList& lines) = 0;
    // Asks for a text; false when the user cancels. value holds the default on entry.
    virtual bool inputBox(const QString& caption, const QString& prompt, QString& value) = 0;
    // Asks for a folder; false when the user cancels. folder holds the start folder on entry.
    virtual bool selectFolder(const QString& caption, QString& folder) = 0;
};

// The service in use: the one installed, else one that writes each box to
// standard error and cancels each question.
DialogService& dialogs();
// Installs a service (not owned); nullptr restores the standard-error one.
void setDialogService(DialogService* service);

// Real modal windows, which the program installs. Built with the other window
// parts, so that a program without windows links no Qt Widgets.
class QtDialogService : public DialogService {
public:
    void errorBox(const QString& message) override;
    void informationBox(const QString& message) override;
    void reportWindow(const QString& caption, const QStringList& lines) override;
    bool inputBox(const QString& caption, const QString& prompt, QString& value) override;
    bool selectFolder(const QString& caption, QString& folder) override;
};
