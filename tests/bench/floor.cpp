// The floor of the start-up benchmark: what the toolkit alone costs for a window like the game's.
// A bare Qt Widgets window of the game's size and title with as many child widgets of the same
// stock kinds, shown and hidden as the game's are at start-up, and nothing else: no game, no
// pictures, no fonts of its own, no colours.
//
// The game's window at start-up holds 108 child widgets: the top-row frame, the clock and level
// boxes, the level caption, the four picture buttons (new game, check, info, donate), the two
// level buttons, the nine keypad buttons, the five hidden grid buttons, the board, the 81 cells
// (hidden until the first deal), and the info panel (hidden) with its credit text.
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int, char *argv[])
{
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QWidget window(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    window.setWindowTitle(QStringLiteral("Novenix 1.1"));
    window.setFixedSize(615, 560);

    auto *frame = new QFrame(&window);
    frame->setGeometry(8, 0, 465, 65);
    frame->setFrameStyle(QFrame::Box | QFrame::Sunken);
    for (int k = 0; k < 3; ++k) // new game, check, info
        (new QPushButton(&window))->setGeometry(16 + 104 * k, 16, 97, 41);
    (new QLineEdit(QStringLiteral("00:00:00"), &window))->setGeometry(224, 16, 141, 37);
    (new QLineEdit(QStringLiteral("2"), &window))->setGeometry(480, 16, 29, 43);
    (new QPushButton(QStringLiteral("+"), &window))->setGeometry(520, 16, 29, 21);
    (new QPushButton(QStringLiteral("-"), &window))->setGeometry(520, 40, 29, 21);
    (new QLabel(QStringLiteral("Szint :"), &window))->setGeometry(552, 16, 69, 17);
    for (int k = 0; k < 9; ++k)
        (new QPushButton(QString::number(k + 1), &window))->setGeometry(480 + 40 * (k % 3), 80 + 40 * (k / 3), 41, 41);

    auto *board = new QFrame(&window);
    board->setGeometry(16, 80, 452, 449);
    board->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    for (int i = 0; i < 81; ++i) {
        auto *cell = new QLineEdit(QString::number(i % 9 + 1), board);
        cell->setGeometry(2 + 48 * (i % 9), 2 + 48 * (i / 9), 47, 45);
        cell->hide();
    }
    auto *panel = new QFrame(&window);
    panel->setGeometry(16, 80, 453, 453);
    new QLabel(QStringLiteral("credits"), panel);
    new QPushButton(panel); // donate
    panel->hide();
    for (int k = 0; k < 5; ++k)
        (new QPushButton(&window))->hide();

    window.show();
    return app.exec();
}
