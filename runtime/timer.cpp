// The timer.
#include "runtime/timer.h"

namespace rt {

// Timer

Timer::Timer(QObject *parent, int intervalMilliseconds)
    : QObject(parent)
{
    m_timer.setInterval(intervalMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &Timer::timer);
}

void Timer::setEnabled(bool enabled)
{
    // QTimer::start() on a running timer begins its interval again, so enabling repeatedly within
    // one interval would keep postponing timer().
    if (!enabled)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

} // namespace rt
