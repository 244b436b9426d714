// Boards as readable strings for tests.
#include "support/boardtext.h"

#include <QTest>

namespace testing {

void loadBoard(GameWindow &form, const QString &board)
{
    Q_ASSERT(board.size() == board::CellCount);
    for (int i = 0; i < board::CellCount; ++i)
        form.cell(i)->setText(board[i] == u'.' ? QString() : QString(board[i]));
}

QString readBoard(const GameWindow &form)
{
    QString board;
    for (int i = 0; i < board::CellCount; ++i) {
        const QString text = form.cell(i)->text();
        board += text.isEmpty() ? QChar(u'.') : text.size() == 1 && text[0] >= u'1' && text[0] <= u'9' ? text[0] : QChar(u'?');
    }
    return board;
}

QString basePattern()
{
    QString board;
    for (int i = 0; i < board::CellCount; ++i)
        board += QChar(u'0' + board::basePatternDigit(board::rowOf(i), board::columnOf(i)));
    return board;
}

QString withCell(QString board, int index, QChar c)
{
    board[index] = c;
    return board;
}

QPoint centreIn(const GameWindow &form, const QWidget *widget)
{
    return widget->mapTo(&form, widget->rect().center());
}

bool showActive(QWidget &window)
{
    // On a real X server the window is exposed and activated by the server's events, which a
    // loaded machine running the sanitizers may deliver seconds later; a minute is beyond that.
    constexpr int kLimit = 60000;
    window.show();
    window.activateWindow();
    if (!QTest::qWaitForWindowExposed(&window, kLimit)) {
        qWarning("the window was not exposed within %d s", kLimit / 1000);
        return false;
    }
    if (!QTest::qWaitForWindowActive(&window, kLimit)) {
        qWarning("the window did not become the active one within %d s", kLimit / 1000);
        return false;
    }
    return true;
}

} // namespace testing
