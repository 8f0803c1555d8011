#pragma once
// Where a window first appears.
class QWidget;

// The whole screen, or the part of it the desktop's panels leave free.
enum class ScreenArea { Whole, Available };

// Centres the window on that area of the primary screen; without a screen it stays put.
void centerOnScreen(QWidget& window, ScreenArea area = ScreenArea::Available);
