// Shows the window, starts a new game and closes the window from a timer while the cells are
// being revealed. Closing ends the program at once, so it prints one line and then nothing:
//   closing with revealed N
// where N is the number of cells shown at the close. A line "reveal finished" or "close
// returned" would mean that the game ran on after its window was closed.
#include "runtime/random.h"
#include "window/gamewindow.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    rt::randomSource().seed(5);
    GameWindow window;
    window.show();

    // Fires in every pass of the event pump; the reveal shows the cells from the last to the
    // first, so the close comes once half the board is shown.
    QTimer closer;
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, &window, [&window] {
        if (!window.cell(40)->isVisible())
            return;
        int revealed = 0;
        for (int i = 0; i < board::CellCount; ++i)
            revealed += window.cell(i)->isVisible() ? 1 : 0;
        std::printf("closing with revealed %d\n", revealed);
        std::fflush(stdout);
        window.close();
        std::printf("close returned\n");
        std::fflush(stdout);
    });
    closer.start();

    window.newGame();
    std::printf("reveal finished\n");
    std::fflush(stdout);
    return 3;
}
