/*
 * Implements the dialog service by appending each call to shown and taking the input and folder
 * answers from the answers queue. last and count then let a test check what was shown.
 */
#include "ScriptedDialogs.h"

void ScriptedDialogs::errorBox(const QString& message)
{
    shown.append({QStringLiteral("error"), {}, {message}});
}

void ScriptedDialogs::informationBox(const QString& message)
{
    shown.append({QStringLiteral("information"), {}, {message}});
}

void ScriptedDialogs::reportWindow(const QString& caption, const QStringList& lines)
{
    shown.append({QStringLiteral("report"), caption, lines});
}

bool ScriptedDialogs::inputBox(const QString& caption, const QString& prompt, QString& value)
{
    shown.append({QStringLiteral("input"), caption, {prompt}});
    // The request is recorded before the answer. With no answer queued, the box counts as
    // cancelled and value is left untouched.
    if (answers.isEmpty())
        return false;
    value = answers.dequeue();
    return true;
}

bool ScriptedDialogs::selectFolder(const QString& caption, QString& folder)
{
    // Records the folder the picker would start in; it is replaced only when an answer is queued.
    shown.append({QStringLiteral("folder"), caption, {folder}});
    if (answers.isEmpty())
        return false;
    folder = answers.dequeue();
    return true;
}

QString ScriptedDialogs::last(const QString& kind) const
{
    // Searches newest first, so the latest box of that kind wins. Its lines are joined with
    // newlines.
    for (auto it = shown.crbegin(); it != shown.crend(); ++it)
        if (it->kind == kind)
            return it->lines.join(QLatin1Char('\n'));
    return {};
}

int ScriptedDialogs::count(const QString& kind) const
{
    int n = 0;
    for (const ShownDialog& dialog : shown)
        n += dialog.kind == kind;
    return n;
}

ScriptedDialogs& scriptedDialogs()
{
    // A function-local static, so there is one shared recorder per test process.
    static ScriptedDialogs service;
    return service;
}
