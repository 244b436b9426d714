#include "support/xserver.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>

namespace testing {

namespace {

// Limits that only a fault reaches: a server or a program that does not start, a copy that
// hangs. A loaded machine running the sanitizers takes seconds for what takes a fraction.
constexpr int kStartLimit = 60000;
constexpr int kRunLimit = 480000;

} // namespace

XRun runOnPrivateXServer()
{
    return runOnPrivateXServer({}, {});
}

XRun runOnPrivateXServer(const QStringList &arguments, const EnvironmentAdjustment &adjust)
{
    XRun run;
    QProcess server;
    server.setProgram(QStringLiteral("Xvfb"));
    server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                         QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                         QStringLiteral("1024x768x24")});
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(QProcess::nullDevice()); // nobody reads it while the child runs
    server.start();
    if (!server.waitForStarted(kStartLimit)) {
        run.output = QStringLiteral("Xvfb did not start within %1 s: %2").arg(kStartLimit / 1000).arg(server.errorString());
        return run;
    }
    const auto stopServer = qScopeGuard([&server] {
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    });
    // Xvfb writes its display number once it takes connections.
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(kStartLimit))
        display += server.readAllStandardOutput();
    display = display.trimmed();
    if (display.isEmpty()) {
        run.output = server.state() == QProcess::NotRunning
                         ? QStringLiteral("Xvfb ended (status %1) before naming its display").arg(server.exitCode())
                         : QStringLiteral("Xvfb named no display within %1 s").arg(kStartLimit / 1000);
        return run;
    }

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
    environment.remove(QStringLiteral("XAUTHORITY"));
    // The private server comes with no session bus; trying to reach one only leaves the bus
    // library's buffers behind.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
    if (adjust)
        adjust(environment);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted(kStartLimit)) {
        run.output = QStringLiteral("the copy on the X server did not start within %1 s: %2")
                         .arg(kStartLimit / 1000)
                         .arg(child.errorString());
        return run;
    }
    const bool finished = child.waitForFinished(kRunLimit);
    if (!finished) {
        child.kill();
        child.waitForFinished(kStartLimit);
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    if (!finished)
        run.output += QStringLiteral("\n(the copy on the X server did not end within %1 s and was killed)")
                          .arg(kRunLimit / 1000);
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    for (const QString &line : run.output.split(u'\n'))
        if (line.startsWith(QStringLiteral("Totals:")))
            run.totals = line;
    return run;
}

} // namespace testing
