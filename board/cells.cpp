// The 81 cells of the board.
#include "board/cells.h"

namespace board {
namespace {

// Cells are 720 twips apart within a box, and a further 120 between boxes, so the white of
// the board shows through the wider gaps and marks out the nine boxes.
int edgeTwips(int line)
{
    return 720 * line + 120 * (line / 3);
}

constexpr int kCellWidth = 700;
constexpr int kCellHeight = 675;

} // namespace

QRect cellTwips(int index)
{
    return QRect(edgeTwips(columnOf(index)), edgeTwips(rowOf(index)), kCellWidth, kCellHeight);
}

Cells createCells(QWidget *board)
{
    // The cells take their font from the board, so each is laid out in it once, as it is made.
    board->setFont(rt::designFont(rt::Face::MsSansSerif, 24, rt::Weight::Bold));
    Cells cells{};
    for (int i = 0; i < CellCount; ++i) {
        auto *cell = new rt::TextBox(board, rt::TextBox::Appearance::Flat);
        cell->setObjectName(QStringLiteral("cell(%1)").arg(i));
        const QRect at = cellTwips(i);
        rt::place(cell, at.x(), at.y(), at.width(), at.height());
        cell->setAlignment(Qt::AlignCenter);
        // The right button marks a cell; it opens no edit menu.
        cell->setContextMenuPolicy(Qt::NoContextMenu);
        cell->setText(QString::number(basePatternDigit(rowOf(i), columnOf(i))));
        cell->hide();
        cells[std::size_t(i)] = cell;
    }
    return cells;
}

Texts textsOf(const Cells &cells)
{
    Texts texts;
    for (int i = 0; i < CellCount; ++i)
        texts[std::size_t(i)] = cells[std::size_t(i)]->text();
    return texts;
}

} // namespace board
