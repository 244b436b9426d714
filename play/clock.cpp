// The game clock.
#include "play/clock.h"

#include "runtime/services.h"
#include "window/gamewindow.h"

#include <limits>

namespace play {

void advanceClock(quint8 &hours, qint16 &minutes, qint16 &seconds)
{
    // Without this stop the next tick would wrap the eight-bit hours from 255 to 0.
    if (hours == std::numeric_limits<quint8>::max() && minutes == 59 && seconds == 59)
        return;
    seconds += 1;
    // Seconds carry before minutes are tested, so 00:59:59 becomes 01:00:00 in one call.
    if (seconds == 60) {
        seconds = 0;
        minutes += 1;
    }
    if (minutes == 60) {
        minutes = 0;
        hours += 1;
    }
}

QString clockText(int hours, int minutes, int seconds)
{
    return rt::twoDigits(hours) + u':' + rt::twoDigits(minutes) + u':' + rt::twoDigits(seconds);
}

} // namespace play

void GameWindow::tickClock()
{
    play::advanceClock(hours, minutes, seconds);
    clockBox->setText(play::clockText(hours, minutes, seconds));
}
