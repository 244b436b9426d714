// The timer.
#pragma once

#include <QObject>
#include <QTimer>

namespace rt {

// A timer raising timer() once per interval while it is enabled.
class Timer : public QObject {
    Q_OBJECT

public:
    Timer(QObject *parent, int intervalMilliseconds);

    [[nodiscard]] bool isEnabled() const { return m_timer.isActive(); }
    // Enabling a running timer leaves its interval running.
    void setEnabled(bool enabled);
    [[nodiscard]] int interval() const { return m_timer.interval(); }

signals:
    void timer();

private:
    QTimer m_timer;
};

} // namespace rt
