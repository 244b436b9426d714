// Draws the window after a reproducible deal into a PNG file, at whatever scale the toolkit
// was started with (QT_SCALE_FACTOR): the scale test runs it once at 1 and once at 2, and the
// README's screenshot is its picture at scale 1.
//   novenix_grab_window FILE.png
#include "runtime/random.h"
#include "window/gamewindow.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: novenix_grab_window FILE.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    rt::randomSource().seed(7);
    GameWindow window;
    window.show();
    window.newGame();
    // A mark, so that the board shows every background the cells take in play.
    for (qint16 index = 0; index < board::CellCount; ++index) {
        if (!board::isGiven(window.cell(index)->backColor())) {
            window.markCell(index, rt::MouseButton::Right);
            break;
        }
    }
    const QPixmap picture = window.grab();
    std::printf("%dx%d at %g\n", picture.width(), picture.height(), picture.devicePixelRatio());
    return picture.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
