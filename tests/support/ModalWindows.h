#pragma once
// Answers the modal window a command opens from inside that window's own
// event loop, so that no test ever blocks on it.
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>

#include <functional>

// Runs comando. When it opens a modal dialog, respuesta runs on it once it is
// shown and should close it; a dialog still open afterwards is cancelled.
// Returns the object name of the dialog answered, or empty text when none opened.
inline QString con_modal(const std::function<void()>& comando, const std::function<void(QDialog&)>& respuesta)
{
    QString abierta;
    // A window already open when the command runs is not the command's.
    const QWidget* anterior = QApplication::activeModalWidget();
    QTimer::singleShot(0, [&] {
        auto* ventana = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!ventana || ventana == anterior)
            return;
        abierta = ventana->objectName();
        const QPointer<QDialog> sigue(ventana);
        respuesta(*ventana);
        if (sigue && sigue->isVisible())
            sigue->reject();
    });
    comando();
    // When nothing opened, the answer runs here and finds no window.
    QCoreApplication::processEvents();
    return abierta;
}
