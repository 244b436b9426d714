#include "support/xserver.h"

#include <QCoreApplication>
#include <QProcess>
#include <QScopeGuard>

namespace testing {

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
    if (!server.waitForStarted(10000)) {
        run.output = QStringLiteral("Xvfb does not start");
        return run;
    }
    const auto stopServer = qScopeGuard([&server] {
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    });
    QByteArray display;
    while (!display.contains('\n') && server.waitForReadyRead(10000))
        display += server.readAllStandardOutput();
    display = display.trimmed();
    if (display.isEmpty()) {
        run.output = QStringLiteral("Xvfb names no display");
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
    if (!child.waitForStarted(10000)) {
        run.output = QStringLiteral("the copy on the X server does not start");
        return run;
    }
    if (!child.waitForFinished(180000)) {
        child.kill();
        child.waitForFinished(5000);
    }
    run.output = QString::fromLocal8Bit(child.readAll());
    run.passed = child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    for (const QString &line : run.output.split(u'\n'))
        if (line.startsWith(QStringLiteral("Totals:")))
            run.totals = line;
    return run;
}

} // namespace testing
