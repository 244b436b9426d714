// Running a copy of the test program on the X platform of a private Xvfb server, for the tests
// that need a real window system.
#pragma once

#include <QProcessEnvironment>
#include <QString>

#include <functional>

namespace testing {

struct XRun {
    bool passed = false; // the copy ran to its end with exit status 0
    QString output;      // what it printed, standard output and errors together
    QString totals;      // its "Totals:" line
};

// Starts Xvfb, runs this program again on it (QT_QPA_PLATFORM=xcb, no session bus) and
// waits for it, at most eight minutes; the server is stopped afterwards. The copy decides what
// to run by the platform it finds itself on.
[[nodiscard]] XRun runOnPrivateXServer();

// The same, with these command-line arguments for the copy, and its environment adjusted last
// by `adjust` (a desktop to find itself on, say).
using EnvironmentAdjustment = std::function<void(QProcessEnvironment &)>;
[[nodiscard]] XRun runOnPrivateXServer(const QStringList &arguments, const EnvironmentAdjustment &adjust);

} // namespace testing
