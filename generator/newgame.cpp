// The new game: restores the base pattern, relabels and rotates it, covers cells by level and
// reveals the cells one by one.
#include "shell/announcement.h"
#include "shell/form1.h"
#include "shell/random.h"
#include "shell/services.h"

#include <QScopeGuard>

namespace {

// The reveal's pause after each cell.
constexpr int kRevealPauseMs = 5;

// n = floor(4u): 0, 1, 2 or 3, each with probability 1/4.
int drawCount()
{
    return int(4 * rt::rnd().next());
}

} // namespace

void Form1::Command1_Click()
{
    if (m_dealsRunning >= MaxNestedDeals)
        return;
    ++m_dealsRunning;
    const auto done = qScopeGuard([this] { --m_dealsRunning; });

    Timer2->setEnabled(true);
    hours = 0;
    minutes = 0;
    seconds = 0;
    animal11();
    rt::doEvents();

    // From here to the reveal nothing is pumped, and the cells stay hidden: the player never
    // sees the base pattern or a grid half dealt.
    for (int i = 0; i < board::CellCount; ++i) {
        cell(i)->setText(basegrid[std::size_t(i)]);
        cell(i)->setBackColor(board::colour::ButtonFace);
        cell(i)->setLocked(true);
    }

    rt::rnd().reseedFromClock();
    std::array<qint16, 10> perm{}; // slots 1..9: slot r holds the digit that replaces r
    for (qint16 d = 1; d <= 9; ++d) {
        int r;
        do
            r = int(9 * rt::rnd().next()) + 1;
        while (perm[std::size_t(r)] != 0);
        perm[std::size_t(r)] = d;
    }
    for (int i = 0; i < board::CellCount; ++i) {
        const int v = int(rt::val(cell(i)->text()));
        cell(i)->setText(rt::str(perm[std::size_t(v)]));
    }

    rt::rnd().reseedFromClock();
    for (int n = drawCount(); n > 0; --n)
        Command2_Click();
    rt::rnd().reseedFromClock();
    for (int n = drawCount(); n > 0; --n)
        Command3_Click();
    rt::rnd().reseedFromClock();
    for (int n = drawCount(); n > 0; --n)
        Command4_Click();
    for (int n = drawCount(); n > 0; --n)
        Command5_Click();

    Command7_Click();
    animal22();
    // Told once, by the outermost deal, of the board that stands when its reveal is over: a
    // deal nested in its pumps has dealt it or been overwritten. Each level empties 9 cells.
    if (m_dealsRunning == 1) {
        int open = 0;
        for (int i = 0; i < board::CellCount; ++i)
            open += board::isGiven(cell(i)->backColor()) ? 0 : 1;
        rt::announce(this, QStringLiteral("%1. szint, %2 üres mező").arg(open / 9).arg(open));
    }
}

void Form1::animal11()
{
    for (int i = 0; i < board::CellCount; ++i)
        cell(i)->setVisible(false);
}

void Form1::animal22()
{
    for (int i = board::CellCount - 1; i >= 0; --i) {
        cell(i)->setVisible(true);
        rt::doEvents();
        waiting();
    }
}

void Form1::waiting()
{
    rt::sleep(kRevealPauseMs);
}
