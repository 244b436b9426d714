// Draws the window after a reproducible deal into a PNG file, at whatever scale the toolkit
// was started with (QT_SCALE_FACTOR): the scale test runs it once at 1 and once at 2, and the
// README's screenshot is its picture at scale 1.
//   novenix_grab_window FILE.png
#include "shell/form1.h"
#include "shell/random.h"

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
    rt::rnd().seed(7);
    Form1 window;
    window.show();
    window.Command1_Click();
    // A mark, so that the board shows every background the cells take in play.
    for (qint16 index = 0; index < board::CellCount; ++index) {
        if (!board::isGiven(window.cell(index)->backColor())) {
            window.text1_MouseDown(index, rt::MouseButton::Right, 0, 0, 0);
            break;
        }
    }
    const QPixmap picture = window.grab();
    std::printf("%dx%d at %g\n", picture.width(), picture.height(), picture.devicePixelRatio());
    return picture.save(QString::fromLocal8Bit(argv[1]), "PNG") ? 0 : 1;
}
