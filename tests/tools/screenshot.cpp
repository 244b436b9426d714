// Renders the window after a deal at level 2 into a PNG file, for the README.
#include "shell/form1.h"
#include "shell/random.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: novenix_screenshot FILE.png\n");
        return 2;
    }
    QApplication app(argc, argv);
    rt::rnd().seed(2026);
    Form1 window;
    window.show();
    window.Command1_Click();
    // A few moves, so that the picture shows the kinds of cell.
    window.text1_Click(3);
    window.text1_MouseDown(12, rt::MouseButton::Right, 0, 0, 0);
    return window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
}
