// The grid's rotations: columns within a stack, rows within a band, whole stacks and whole
// bands, each one place over. They only move texts about, so a valid grid stays valid.
#include "runtime/random.h"
#include "window/gamewindow.h"

namespace {

// The rows of a box, and of a band, as offsets from its top-left cell.
constexpr std::array<int, 3> kLinesDown{0, 9, 18};
// The columns of a stack, as offsets from its left cell.
constexpr std::array<int, 3> kLinesAcross{0, 1, 2};
// A box's nine cells in reading order, from its top-left cell.
constexpr std::array<int, 9> kBox{0, 1, 2, 9, 10, 11, 18, 19, 20};

} // namespace

void GameWindow::rotatePass(int x, std::span<const int> members, int step)
{
    // Copies, not references: the writes below must not reach them.
    std::array<QString, 9> saved;
    for (std::size_t m = 0; m < members.size(); ++m)
        saved[m] = cell(x + members[m])->text();
    for (int m : members)
        cell(x + m)->setText(cell(x + m + step)->text());
    for (int m : members)
        cell(x + m + step)->setText(cell(x + m + 2 * step)->text());
    for (std::size_t m = 0; m < members.size(); ++m)
        cell(x + members[m] + 2 * step)->setText(saved[m]);
}

void GameWindow::shiftStackColumnsLeft(int &x)
{
    Q_ASSERT(x == 0 || x == 3 || x == 6);
    for (int pass = 0; pass < 3; ++pass, x += 27)
        rotatePass(x, kLinesDown, 1);
}

void GameWindow::shiftBandRowsUp(int &x)
{
    Q_ASSERT(x == 0 || x == 27 || x == 54);
    for (int pass = 0; pass < 3; ++pass, x += 3)
        rotatePass(x, kLinesAcross, 9);
}

void GameWindow::shiftStacksLeft(int &x)
{
    Q_ASSERT(x == 0);
    for (int pass = 0; pass < 3; ++pass, x += 27)
        rotatePass(x, kBox, 3);
}

void GameWindow::shiftBandsUp(int &x)
{
    Q_ASSERT(x == 0);
    for (int pass = 0; pass < 3; ++pass, x += 3)
        rotatePass(x, kBox, 27);
}

void GameWindow::shiftColumnsOfRandomStack()
{
    const float u = rt::randomSource().next();
    int start = 3 * int(3 * u);
    shiftStackColumnsLeft(start);
}

void GameWindow::shiftRowsOfRandomBand()
{
    const float u = rt::randomSource().next();
    int start = 27 * int(3 * u);
    shiftBandRowsUp(start);
}

void GameWindow::shiftAllBands()
{
    int start = 0;
    shiftBandsUp(start);
}

void GameWindow::shiftAllStacks()
{
    int start = 0;
    shiftStacksLeft(start);
}
