#pragma once
// A dialog service for tests: it records every box and answers from a script,
// so that no real modal window ever blocks a test.
#include "Dialogs.h"

#include <QQueue>
#include <QVector>

struct ShownDialog {
    QString kind;  // "error", "information", "report", "input", "folder"
    QString caption;
    QStringList lines;
};

class ScriptedDialogs : public DialogService {
public:
    void errorBox(const QString& message) override;
    void informationBox(const QString& message) override;
    void reportWindow(const QString& caption, const QStringList& lines) override;
    bool inputBox(const QString& caption, const QString& prompt, QString& value) override;
    bool selectFolder(const QString& caption, QString& folder) override;

    // Answers for input boxes and folder pickers, in order; an empty queue cancels.
    QQueue<QString> answers;
    QVector<ShownDialog> shown;

    // The single text of the last box of a kind, or empty text.
    QString last(const QString& kind) const;
    int count(const QString& kind) const;
    void clear() { shown.clear(); answers.clear(); }
};

// The service every test runs with; installed by the test main.
ScriptedDialogs& scriptedDialogs();
