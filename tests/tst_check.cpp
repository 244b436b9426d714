// The check button: the first cell in conflict, or the success message and the stopped clock.
#include "runtime/random.h"
#include "support/boardtext.h"
#include "support/xserver.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

#include <memory>

#if defined(NOVENIX_HAVE_XCB)
#include <xcb/xcb.h>
#endif

namespace {

using board::colour::ButtonFace;
using board::colour::Magenta;
using board::colour::Red;
using board::colour::White;

// What a message box showed while it was open, and whether the clock still ran then.
struct SeenBox {
    QString text;
    QString title;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    bool clockRunning;
};

QString exchanged(QString board, int a, int b)
{
    std::swap(board[a], board[b]);
    return board;
}

QString withCells(QString board, std::initializer_list<int> cells, QChar c)
{
    for (int index : cells)
        board[index] = c;
    return board;
}

std::array<quint32, board::CellCount> coloursOf(const GameWindow &form)
{
    std::array<quint32, board::CellCount> colours{};
    for (int i = 0; i < board::CellCount; ++i)
        colours[std::size_t(i)] = form.cell(i)->backColor();
    return colours;
}

} // namespace

class TestCheck : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GameWindow> m_form;

    GameWindow &form() { return *m_form; }

    // A dealt board: every cell a locked given, except the empty ones and those listed as
    // entered by the player, which are open. The clock runs.
    void deal(const QString &board, const QList<int> &entered = {})
    {
        testing::loadBoard(form(), board);
        for (int i = 0; i < board::CellCount; ++i) {
            const bool open = board[i] == u'.' || entered.contains(i);
            form().cell(i)->setBackColor(open ? White : ButtonFace);
            form().cell(i)->setLocked(!open);
        }
        form().clockTimer->setEnabled(true);
    }

    // A real press of the check button. Every message box it opens is read while it is open and
    // closed with its OK button, from a timer running inside the box's own event loop.
    QList<SeenBox> pressCheck()
    {
        QList<SeenBox> seen;
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, this, [this, &seen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen.append({box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                         form().clockTimer->isEnabled()});
            if (QAbstractButton *ok = box->button(QMessageBox::Ok))
                QTest::mouseClick(ok, Qt::LeftButton);
            else
                box->reject();
        });
        closer.start();
        QTest::mouseClick(form().checkButton, Qt::LeftButton);
        closer.stop();
        return seen;
    }

    static void verifySuccessBox(const QList<SeenBox> &seen)
    {
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].text, QStringLiteral("Sikerült! :)"));
        QCOMPARE(seen[0].title, QString());
        QCOMPARE(seen[0].icon, QMessageBox::NoIcon);
        QCOMPARE(seen[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }

private slots:
    void init()
    {
        m_form = std::make_unique<GameWindow>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup() { m_form.reset(); }

    // Boards and what the check makes of them: the one cell it colours, or success (-1). An
    // empty cell is a conflict wherever it stands, so no unfilled board passes.
    void boards_data()
    {
        QTest::addColumn<QString>("board");
        QTest::addColumn<QList<int>>("entered");
        QTest::addColumn<int>("flagged");
        QTest::addColumn<quint32>("colour");

        const QString base = testing::basePattern();
        QTest::newRow("base pattern passes") << base << QList<int>{} << -1 << quint32{};
        QTest::newRow("cell 1 emptied") << testing::withCell(base, 1, u'.') << QList<int>{} << 1 << Red;
        // The "1" of cell 4 comes first in box 1, so the later one, cell 21, is flagged.
        QTest::newRow("cell 4 changed to 1") << testing::withCell(base, 4, u'1') << QList<int>{4} << 21 << Red;
        QTest::newRow("cells 10 and 11 exchanged: column scan") << exchanged(base, 10, 11) << QList<int>{10, 11}
                                                                << 37 << Red;
        QTest::newRow("cells 0 and 9 exchanged: row scan") << exchanged(base, 0, 9) << QList<int>{0, 9} << 3
                                                           << Magenta;
        // Empty cells that lead their units no longer pass.
        QTest::newRow("cells 3, 4, 5 emptied") << withCells(base, {3, 4, 5}, u'.') << QList<int>{} << 3 << Red;
        QTest::newRow("empty board") << QString(board::CellCount, u'.') << QList<int>{} << 0 << Red;
        QTest::newRow("cell 0 emptied") << testing::withCell(base, 0, u'.') << QList<int>{} << 0 << Red;
        QTest::newRow("top row empty") << withCells(base, {0, 1, 2, 3, 4, 5, 6, 7, 8}, u'.') << QList<int>{} << 0
                                       << Red;
        QTest::newRow("last cell emptied") << testing::withCell(base, 80, u'.') << QList<int>{} << 80 << Red;
        // Box 1 (band 0) is scanned before box 3 (band 1), though box 3 stands first in its stack.
        QTest::newRow("boxes band by band")
            << testing::withCell(testing::withCell(base, 5, u'4'), 28, u'2') << QList<int>{5, 28} << 5 << Red;
        // The player's "2" in cell 0 stands before the given "2" of cell 1: the given is flagged.
        QTest::newRow("given flagged") << testing::withCell(base, 0, u'2') << QList<int>{0} << 1 << Red;
    }

    void boards()
    {
        QFETCH(QString, board);
        QFETCH(QList<int>, entered);
        QFETCH(int, flagged);
        QFETCH(quint32, colour);

        deal(board, entered);
        QCOMPARE(testing::readBoard(form()), board);
        auto expectedColours = coloursOf(form());

        const QList<SeenBox> seen = pressCheck();

        QCOMPARE(testing::readBoard(form()), board);
        if (flagged < 0) {
            verifySuccessBox(seen);
            if (QTest::currentTestFailed())
                return;
            QVERIFY2(seen[0].clockRunning, "the clock runs until the message is closed");
            QVERIFY(!form().clockTimer->isEnabled());
        } else {
            QCOMPARE(seen.size(), 0);
            QVERIFY(form().clockTimer->isEnabled());
            expectedColours[std::size_t(flagged)] = colour;
        }
        QCOMPARE(coloursOf(form()), expectedColours);
    }

    // Before any deal: the hidden base pattern passes, and the clock, not running, stays off.
    void basePatternBeforeAnyDeal()
    {
        QVERIFY(!form().clockTimer->isEnabled());
        const auto colours = coloursOf(form());
        const QList<SeenBox> seen = pressCheck();
        verifySuccessBox(seen);
        QVERIFY(!form().clockTimer->isEnabled());
        QCOMPARE(coloursOf(form()), colours);
        QVERIFY(form().cell(0)->isHidden());
    }

    // A success is not remembered: each check shows the message again and stops the clock.
    void successTwice()
    {
        deal(testing::basePattern());
        verifySuccessBox(pressCheck());
        QVERIFY(!form().clockTimer->isEnabled());

        form().clockTimer->setEnabled(true);
        const QList<SeenBox> again = pressCheck();
        verifySuccessBox(again);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(again[0].clockRunning);
        QVERIFY(!form().clockTimer->isEnabled());

        verifySuccessBox(pressCheck());
        QVERIFY(!form().clockTimer->isEnabled());
    }

    // Colours of earlier checks stay, mended or not, until the cell is clicked.
    void coloursPersistAcrossChecks()
    {
        const QString base = testing::basePattern();
        deal(testing::withCell(base, 1, u'.'));
        for (int i = 0; i < board::CellCount; ++i)
            form().cell(i)->show();

        QCOMPARE(pressCheck().size(), 0);
        QCOMPARE(form().cell(1)->backColor(), Red);

        form().cell(1)->setText(QStringLiteral("2"));
        verifySuccessBox(pressCheck());
        QCOMPARE(form().cell(1)->backColor(), Red);

        form().cell(4)->setText(QStringLiteral("1"));
        QCOMPARE(pressCheck().size(), 0);
        QCOMPARE(form().cell(21)->backColor(), Red);
        QCOMPARE(form().cell(1)->backColor(), Red);

        form().cell(4)->setText(QStringLiteral("5"));
        verifySuccessBox(pressCheck());
        QCOMPARE(form().cell(1)->backColor(), Red);
        QCOMPARE(form().cell(21)->backColor(), Red);

        // A click clears the colour; cell 21, a given before, stays locked.
        QTest::mouseClick(form().cell(21), Qt::LeftButton);
        QCOMPARE(form().cell(21)->backColor(), White);
        QVERIFY(form().cell(21)->isLocked());
        QCOMPARE(form().cell(1)->backColor(), Red);
        QCOMPARE(testing::readBoard(form()), base);
    }

    // A dealt puzzle is not solved: the first empty cell in box 0's scan order turns red.
    void dealtPuzzleFlagsFirstEmptyCell()
    {
        rt::randomSource().seed(11);
        form().newGame();
        const QString before = testing::readBoard(form());
        int firstEmpty = -1;
        for (int place = 0; place < 9 && firstEmpty < 0; ++place)
            if (before[board::cellInBox(0, 0, place)] == u'.')
                firstEmpty = board::cellInBox(0, 0, place);
        QVERIFY(firstEmpty >= 0);
        auto expectedColours = coloursOf(form());
        expectedColours[std::size_t(firstEmpty)] = Red;

        QCOMPARE(pressCheck().size(), 0);
        QCOMPARE(coloursOf(form()), expectedColours);
        QCOMPARE(testing::readBoard(form()), before);
        QVERIFY(form().clockTimer->isEnabled());
    }

    // The success box has OK focused; Return, Space and Escape close it, and only then does the
    // clock stop.
    void successBoxKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
    }

    void successBoxKeys()
    {
        QFETCH(int, key);
        QVERIFY(testing::showActive(*m_form));
        deal(testing::basePattern());
        bool okFocused = false;
        bool clockRanWhileOpen = false;
        int keysSent = 0;
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || !box->isActiveWindow())
                return;
            okFocused = QApplication::focusWidget() == box->button(QMessageBox::Ok);
            clockRanWhileOpen = form().clockTimer->isEnabled();
            ++keysSent;
            const auto modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
        });
        closer.start();
        QTest::mouseClick(form().checkButton, Qt::LeftButton);
        closer.stop();
        QCOMPARE(keysSent, 1);
        QVERIFY(okFocused);
        QVERIFY(clockRanWhileOpen);
        QVERIFY(!form().clockTimer->isEnabled());
    }

    // The window system shows the box with an empty title, read from the X server itself.
    void successBoxTitleOnTheWindowSystem()
    {
        const testing::XRun run = testing::runOnPrivateXServer();
        if (!run.passed)
            qWarning().noquote() << run.output;
        QVERIFY(run.passed);
        qInfo().noquote() << "on the X server:" << run.totals;
    }
};

// Runs on the X platform: the titles the X server holds for the window and the success box.
class TestCheckOnX : public QObject {
    Q_OBJECT

private slots:
    void successBoxTitleIsEmpty()
    {
#if defined(NOVENIX_HAVE_XCB)
        auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        QVERIFY(x11 && x11->connection());
        xcb_connection_t *connection = x11->connection();
        GameWindow form;
        QVERIFY(testing::showActive(form));
        testing::loadBoard(form, testing::basePattern());
        QCOMPARE(titleOf(connection, form), QByteArray("Novenix 1.1 / Novenix 1.1"));

        QByteArray boxTitle = "(no box)";
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            boxTitle = titleOf(connection, *box);
            box->button(QMessageBox::Ok)->click();
        });
        closer.start();
        QTest::mouseClick(form.checkButton, Qt::LeftButton);
        closer.stop();
        QCOMPARE(boxTitle, QByteArray(" / "));
#else
        QSKIP("built without the X connection");
#endif
    }

private:
#if defined(NOVENIX_HAVE_XCB)
    // The window's _NET_WM_NAME and WM_NAME as the server holds them, joined by " / ".
    static QByteArray titleOf(xcb_connection_t *connection, const QWidget &window)
    {
        const auto id = static_cast<xcb_window_t>(window.winId());
        QByteArrayList titles;
        for (const QByteArray &name : {QByteArrayLiteral("_NET_WM_NAME"), QByteArrayLiteral("WM_NAME")}) {
            xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
                connection, xcb_intern_atom(connection, 1, quint16(name.size()), name.constData()), nullptr);
            xcb_get_property_reply_t *property = atom ? xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, id, atom->atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr) : nullptr;
            if (!property || property->type == XCB_NONE)
                titles.append("(unset)");
            else
                titles.append(QByteArray(static_cast<const char *>(xcb_get_property_value(property)),
                                         xcb_get_property_value_length(property)));
            std::free(property);
            std::free(atom);
        }
        return titles.join(" / ");
    }
#endif
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QTEST_SET_MAIN_SOURCE_PATH
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        TestCheckOnX test;
        return QTest::qExec(&test, argc, argv);
    }
    TestCheck test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_check.moc"
