#include "EventPacer.h"

#include <QCoreApplication>
#include <QProgressBar>

// A progress bar repaints itself inside every setValue that moves it a pixel;
// with its updates off the value still changes and signals, and the pacer
// paints it on its own clock.
EventPacer::EventPacer(QProgressBar* bar) : bar_(bar)
{
    if (bar_)
        bar_->setUpdatesEnabled(false);
    QCoreApplication::processEvents();
    sinceEvents_.start();
    sincePaint_.start();
}

EventPacer::~EventPacer()
{
    if (bar_)
        bar_->setUpdatesEnabled(true);
}

void EventPacer::pulse()
{
    if (sinceEvents_.elapsed() < kEventIntervalMs)
        return;
    QCoreApplication::processEvents();
    sinceEvents_.restart();
}

void EventPacer::progress(int value)
{
    if (bar_) {
        bar_->setValue(value);
        if (sincePaint_.elapsed() >= kPaintIntervalMs) {
            bar_->setUpdatesEnabled(true);
            bar_->repaint();
            bar_->setUpdatesEnabled(false);
            sincePaint_.restart();
        }
    }
    pulse();
}
