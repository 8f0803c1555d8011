/*
 * Moves the window so its centre meets the area's centre: an 800x600 window on a 1920x1080 area at
 * 0,0 goes to 560,240.
 */
#include "WindowPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

void centerOnScreen(QWidget& window, ScreenArea area)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect region = area == ScreenArea::Whole ? screen->geometry() : screen->availableGeometry();
    window.move(region.center() - window.rect().center());
}
