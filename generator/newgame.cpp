// The new game: restores the base pattern, relabels and rotates it, covers cells by level and
// reveals the cells one by one.
#include "accessibility/announcement.h"
#include "runtime/random.h"
#include "runtime/services.h"
#include "window/gamewindow.h"

#include <QScopeGuard>

namespace {

// The reveal's pause after each cell.
constexpr int kRevealPauseMs = 5;

// n = floor(4u): 0, 1, 2 or 3, each with probability 1/4.
int drawCount()
{
    return int(4 * rt::randomSource().next());
}

} // namespace

void GameWindow::newGame()
{
    if (m_dealsRunning >= MaxNestedDeals)
        return;
    ++m_dealsRunning;
    const auto done = qScopeGuard([this] { --m_dealsRunning; });

    clockTimer->setEnabled(true);
    hours = 0;
    minutes = 0;
    seconds = 0;
    hideCells();
    rt::processPendingEvents();

    // From here to the reveal nothing is pumped, and the cells stay hidden: the player never
    // sees the base pattern or a grid half dealt.
    for (int i = 0; i < board::CellCount; ++i) {
        cell(i)->setText(basePattern[std::size_t(i)]);
        cell(i)->setBackColor(board::colour::ButtonFace);
        cell(i)->setLocked(true);
    }

    rt::randomSource().reseedFromClock();
    std::array<qint16, 10> relabelled{}; // relabelled[r], r = 1..9: the digit that takes the place of r
    for (qint16 d = 1; d <= 9; ++d) {
        int r;
        do
            r = int(9 * rt::randomSource().next()) + 1;
        while (relabelled[std::size_t(r)] != 0);
        relabelled[std::size_t(r)] = d;
    }
    for (int i = 0; i < board::CellCount; ++i) {
        const int v = int(rt::leadingNumber(cell(i)->text()));
        cell(i)->setText(rt::numberText(relabelled[std::size_t(v)]));
    }

    rt::randomSource().reseedFromClock();
    for (int n = drawCount(); n > 0; --n)
        shiftColumnsOfRandomStack();
    rt::randomSource().reseedFromClock();
    for (int n = drawCount(); n > 0; --n)
        shiftRowsOfRandomBand();
    rt::randomSource().reseedFromClock();
    for (int n = drawCount(); n > 0; --n)
        shiftAllBands();
    for (int n = drawCount(); n > 0; --n)
        shiftAllStacks();

    coverCells();
    revealCells();
    // Told once, by the outermost deal, of the board that stands when its reveal is over: a
    // deal nested in its pumps has dealt it or been overwritten. Each level empties 9 cells.
    if (m_dealsRunning == 1) {
        int open = 0;
        for (int i = 0; i < board::CellCount; ++i)
            open += board::isGiven(cell(i)->backColor()) ? 0 : 1;
        rt::announce(this, QStringLiteral("%1. szint, %2 üres mező").arg(open / 9).arg(open));
    }
}

void GameWindow::hideCells()
{
    for (int i = 0; i < board::CellCount; ++i)
        cell(i)->setVisible(false);
}

void GameWindow::revealCells()
{
    for (int i = board::CellCount - 1; i >= 0; --i) {
        cell(i)->setVisible(true);
        rt::processPendingEvents();
        pauseAfterReveal();
    }
}

void GameWindow::pauseAfterReveal()
{
    rt::sleep(kRevealPauseMs);
}
