// Novenix: the 9x9 number-placement puzzle.
#include "window/gamewindow.h"

#include <QApplication>

int main(int, char *argv[])
{
    // The game takes no options: the toolkit is shown the program name alone.
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QApplication::setApplicationName(QStringLiteral("novenix"));
    QApplication::setDesktopFileName(QStringLiteral("org.example.novenix.Novenix"));
    GameWindow window;
    window.show();
    return app.exec();
}
