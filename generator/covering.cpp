// Covering: empties as many cells in every box as the level says.
#include "runtime/random.h"
#include "runtime/services.h"
#include "window/gamewindow.h"

// Boxes are visited with the stack loop outside. Each box needs at least `level` cells with a
// text, or the redraw below never ends: the new game restores all 81 cells just before.
void GameWindow::coverCells()
{
    rt::randomSource().reseedFromClock();
    for (int i = 0; i < 3; ++i) {     // stack
        for (int j = 0; j < 3; ++j) { // band
            const int level = int(rt::leadingNumber(levelBox->text()));
            Q_ASSERT(level >= 1 && level <= 9);
            for (int k = 1; k <= level; ++k) {
                rt::TextBox *chosen;
                do {
                    const int p = int(9 * rt::randomSource().next()) + 1;
                    const int q = (p - 1) / 3;
                    const int c = p - 3 * q - 1;
                    chosen = cell(27 * j + 3 * i + 9 * q + c);
                } while (chosen->text().isEmpty());
                chosen->setText(QString());
                chosen->setBackColor(board::colour::White);
                chosen->setLocked(false);
            }
        }
    }
}
