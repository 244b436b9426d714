// The game clock.
#include "play/clock.h"

#include "shell/form1.h"
#include "shell/services.h"

#include <limits>

namespace play {

void advanceClock(quint8 &hours, qint16 &minutes, qint16 &seconds)
{
    if (hours == std::numeric_limits<quint8>::max() && minutes == 59 && seconds == 59)
        return;
    seconds += 1;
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
    return rt::format00(hours) + u':' + rt::format00(minutes) + u':' + rt::format00(seconds);
}

} // namespace play

void Form1::Timer2_Timer()
{
    play::advanceClock(hours, minutes, seconds);
    Text4->setText(play::clockText(hours, minutes, seconds));
}
