// Short sentences told to assistive technology: what a sighted player sees at a glance.
#pragma once

class QString;
class QWidget;

namespace rt {

// Tells assistive technology `sentence` once, as an announcement from a notification of the
// window's: a screen reader speaks it whatever has the focus and whatever it was told just
// before, and nothing on the screen changes. `window` is the window it is about. Does nothing
// while no assistive technology listens.
void announce(QWidget *window, const QString &sentence);

} // namespace rt
