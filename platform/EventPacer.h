#pragma once
// Keeps the window alive during a long command on the GUI thread: pending
// events run at least every few tens of milliseconds, and a progress bar takes
// every value it is given but repaints at most every kPaintIntervalMs.
#include <QElapsedTimer>
#include <QPointer>

class QProgressBar;

class EventPacer {
public:
    static constexpr qint64 kEventIntervalMs = 50;
    static constexpr qint64 kPaintIntervalMs = 20;

    // Runs the events pending now, so the window shows the command's start.
    explicit EventPacer(QProgressBar* bar = nullptr);
    ~EventPacer();
    EventPacer(const EventPacer&) = delete;
    EventPacer& operator=(const EventPacer&) = delete;

    // Runs pending events once their interval has passed.
    void pulse();
    // Sets the bar's value, repaints it once its interval has passed, then pulses.
    void progress(int value);

private:
    QPointer<QProgressBar> bar_;
    QElapsedTimer sinceEvents_;
    QElapsedTimer sincePaint_;
};
