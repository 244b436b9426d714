// The game clock: a count of one-second ticks shown as hh:mm:ss.
#pragma once

#include <QString>

namespace play {

// One second on. Seconds and minutes roll over at 60, both in the same tick where both
// reach it. At 255:59:59 the clock has reached the most its hours hold and stands still.
void advanceClock(quint8 &hours, qint16 &minutes, qint16 &seconds);

// "hh:mm:ss", each part at least two digits: "00:00:01", "100:00:00".
[[nodiscard]] QString clockText(int hours, int minutes, int seconds);

} // namespace play
