// How long a deal takes on the real window: the computation between the first event pump and
// the reveal (restoring, relabelling, rotating and covering the grid), and the reveal itself
// against its floor of 81 pauses of 5 ms.
//
// The computation is timed from the first cell write after the press to the moment the last
// cell is shown, the first thing the reveal does; the reveal from then until the new game
// returns. Runs offscreen unless a platform is chosen.
#include "runtime/random.h"
#include "runtime/services.h"
#include "window/gamewindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// Notes the time of the next Show event of the widget it watches, once armed.
class ShowClock : public QObject {
public:
    ShowClock(QWidget *widget, const QElapsedTimer &clock)
        : m_clock(clock)
    {
        widget->installEventFilter(this);
    }

    void arm() { m_at = -1; }
    [[nodiscard]] qint64 at() const { return m_at; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && m_at < 0)
            m_at = m_clock.nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }

private:
    const QElapsedTimer &m_clock;
    qint64 m_at = 0;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    const int deals = argc > 1 ? std::max(1, std::atoi(argv[1])) : 41;

    GameWindow form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        std::fprintf(stderr, "the window was not shown\n");
        return 1;
    }

    QElapsedTimer clock;
    clock.start();
    qint64 firstWrite = -1;
    QObject::connect(form.cell(0), &QLineEdit::textChanged, &form, [&] {
        if (firstWrite < 0)
            firstWrite = clock.nsecsElapsed();
    });
    ShowClock lastCellShown(form.cell(board::CellCount - 1), clock);

    // The floor, in this run: the reveal's 81 pauses alone.
    std::vector<double> floors;
    for (int run = 0; run < 5; ++run) {
        const qint64 start = clock.nsecsElapsed();
        for (int i = 0; i < board::CellCount; ++i)
            form.pauseAfterReveal();
        floors.push_back(double(clock.nsecsElapsed() - start) / 1e6);
    }

    std::vector<double> compute;
    std::vector<double> reveal;
    for (int d = 0; d < deals; ++d) {
        // Cell 0 is emptied so that the deal's first write, the base digit into cell 0, shows.
        form.cell(0)->setText(QString());
        rt::randomSource().seed(quint64(d));
        firstWrite = -1;
        lastCellShown.arm();
        form.newGame();
        const qint64 end = clock.nsecsElapsed();
        if (firstWrite < 0 || lastCellShown.at() < firstWrite) {
            std::fprintf(stderr, "deal %d: the steps were not seen\n", d);
            return 1;
        }
        compute.push_back(double(lastCellShown.at() - firstWrite) / 1e6);
        reveal.push_back(double(end - lastCellShown.at()) / 1e6);
    }
    form.clockTimer->setEnabled(false);

    const double nominalFloor = board::CellCount * 5.0;
    const double measuredFloor = median(floors);
    const double revealMedian = median(reveal);
    const double computeMedian = median(compute);
    std::printf("deals: %d at level %s\n", deals, qPrintable(form.levelBox->text()));
    std::printf("deal computation (restore, relabel, rotate, cover), median: %.3f ms "
                "(min %.3f, max %.3f)\n",
                computeMedian, *std::min_element(compute.begin(), compute.end()),
                *std::max_element(compute.begin(), compute.end()));
    std::printf("reveal, median: %.1f ms (min %.1f, max %.1f)\n", revealMedian,
                *std::min_element(reveal.begin(), reveal.end()), *std::max_element(reveal.begin(), reveal.end()));
    std::printf("reveal floor: 81 x 5 ms = %.0f ms; 81 pauses measured in this run: %.1f ms\n", nominalFloor,
                measuredFloor);
    std::printf("reveal / floor 405 ms: %.3f\n", revealMedian / nominalFloor);
    std::printf("reveal / measured pauses: %.3f\n", revealMedian / measuredFloor);
    std::printf("computation / floor 405 ms: %.5f\n", computeMedian / nominalFloor);
    return 0;
}
