// The Qt dialog service: real modal windows over the active one.
#include "Dialogs.h"
#include "WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFrame>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {
QString applicationTitle()
{
    return QApplication::applicationName();
}
}  // namespace

void QtDialogService::errorBox(const QString& message)
{
    // With no active window the parent is null and the box stands alone; every box takes the
    // program's name as its title.
    QMessageBox::critical(QApplication::activeWindow(), applicationTitle(), message, QMessageBox::Ok);
}

void QtDialogService::informationBox(const QString& message)
{
    QMessageBox::information(QApplication::activeWindow(), applicationTitle(), message, QMessageBox::Ok);
}

void QtDialogService::reportWindow(const QString& caption, const QStringList& lines)
{
    // Widgets below are parented to this window, so they are deleted when it leaves scope after
    // exec returns.
    QDialog window;
    // An ordinary sizeable window, with the minimise and maximise buttons a dialog lacks.
    window.setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                          | Qt::WindowCloseButtonHint);
    window.setWindowTitle(caption);
    window.resize(612, 335);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* text = new QPlainTextEdit(&window);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // One line of the text box per entry; NoWrap keeps long lines whole behind the scroll bars.
    text->setPlainText(lines.join(QLatin1Char('\n')));
    auto* panel = new QFrame(&window);
    // An empty strip of fixed height under the text.
    panel->setFixedHeight(41);
    layout->addWidget(text);
    layout->addWidget(panel);
    // Centred before exec, so the window opens there.
    centerOnScreen(window, ScreenArea::Whole);
    window.exec();
}

bool QtDialogService::inputBox(const QString& caption, const QString& prompt, QString& value)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(QApplication::activeWindow(), caption, prompt,
                                                 QLineEdit::Normal, value, &ok);
    // Only an accepted answer replaces value, so a cancel leaves the caller's default.
    if (ok)
        value = answer;
    return ok;
}

bool QtDialogService::selectFolder(const QString& caption, QString& folder)
{
    const QString chosen = QFileDialog::getExistingDirectory(QApplication::activeWindow(), caption, folder);
    // The dialog returns an empty path when cancelled, and folder then keeps the start folder.
    if (chosen.isEmpty())
        return false;
    folder = chosen;
    return true;
}
