// The info panel over the board and its donation link.
#include "info/info.h"
#include "runtime/random.h"
#include "runtime/services.h"
#include "support/boardtext.h"

#include <QApplication>
#include <QtTest>

#include <memory>

using testing::centreIn;

// Drives a real GameWindow with simulated clicks to check that the info panel toggles, covers the
// cells without stopping the game, and hands its link to the desktop opener. Qt Test runs init and
// cleanup around every test and data row, so each gets a new window and an empty list of opened
// pages. A click sent to a button widget reaches it directly, while one sent to the window handle
// goes to whatever lies on top at that point; the covering checks rest on that difference.
class TestInfo : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<GameWindow> m_form;
    QList<QUrl> m_opened;

    GameWindow &form() { return *m_form; }

private slots:
    void init()
    {
        m_opened.clear();
        // The recorder stands in for the desktop, so no browser starts. It captures this, which is
        // why cleanup replaces it with an empty opener.
        rt::setUrlOpener([this](const QUrl &url) { m_opened.append(url); });
        m_form = std::make_unique<GameWindow>();
        m_form->show();
        // Clicks by position need a window that is really on screen; if this fails, Qt Test skips
        // the test body.
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup()
    {
        m_form.reset();
        rt::setUrlOpener({});
    }

    // Info shows and hides the panel and touches nothing else: the board and its cells stay
    // as they are behind it.
    void infoToggles()
    {
        // Only even cells are shown, so a toggle that showed or hid the whole board would break
        // the pattern.
        for (int i = 0; i < board::CellCount; i += 2)
            form().cell(i)->show();
        QVERIFY(form().infoPanel->isHidden());
        for (const bool shown : {true, false, true}) {
            QTest::mouseClick(form().infoButton, Qt::LeftButton);
            QCOMPARE(form().infoPanel->isVisible(), shown);
            QVERIFY(form().boardArea->isVisible());
            // isVisible takes no account of overlap, so a cell behind the panel still counts as
            // visible.
            for (int i = 0; i < board::CellCount; ++i)
                QCOMPARE(form().cell(i)->isVisible(), i % 2 == 0);
        }
    }

    void buttonsBesideThePanelWork_data()
    {
        QTest::addColumn<QString>("button");
        // The name is both the row title and the key to the branch below. "keypad" has no
        // comparison of its own and falls to the last else, as would a newly added name.
        for (const char *button : {"new game", "check", "level up", "level down", "keypad"})
            QTest::newRow(button) << QString::fromLatin1(button);
    }

    // While the panel is shown the game goes on under it: the new-game, check, level and
    // keypad buttons beside it work as ever, none of them hides it, and a new game deals and
    // reveals the cells behind it.
    void buttonsBesideThePanelWork()
    {
        QFETCH(QString, button);
        rt::randomSource().seed(31);
        form().newGame();
        // Finds the first empty cell. The loop has no bound and relies on the deal leaving at
        // least one.
        int open = 0;
        while (!form().cell(open)->text().isEmpty())
            ++open;
        // The cell must be selected before the panel opens, since afterwards the click would land
        // on the panel.
        QTest::mouseClick(form().windowHandle(), Qt::LeftButton, {}, centreIn(form(), form().cell(open)));
        QCOMPARE(int(form().selectedCell), open);
        const QString dealt = testing::readBoard(form());
        QTest::mouseClick(form().infoButton, Qt::LeftButton);
        QVERIFY(form().infoPanel->isVisible());

        if (button == u"new game") {
            QTest::mouseClick(form().newGameButton, Qt::LeftButton);
            QVERIFY(testing::readBoard(form()) != dealt);
            // Level 2 empties two cells in each of the nine boxes, 2 * 9 = 18, and readBoard
            // writes each as a dot.
            QCOMPARE(int(testing::readBoard(form()).count(u'.')), 18);
            for (int i = 0; i < board::CellCount; ++i) {
                QVERIFY(form().cell(i)->isVisible());
                QWidget *hit = form().childAt(centreIn(form(), form().cell(i)));
                QVERIFY(hit && (hit == form().infoPanel || form().infoPanel->isAncestorOf(hit)));
            }
        } else if (button == u"check") {
            QTest::mouseClick(form().checkButton, Qt::LeftButton);
            int red = 0;
            for (int i = 0; i < board::CellCount; ++i)
                red += form().cell(i)->backColor() == board::colour::Red ? 1 : 0;
            QCOMPARE(red, 1); // a dealt board is not solved: its first empty cell in box order
            QCOMPARE(testing::readBoard(form()), dealt);
        } else if (button == u"level up" || button == u"level down") {
            QTest::mouseClick(button == u"level up" ? form().levelUpButton : form().levelDownButton, Qt::LeftButton);
            // A new window starts at level 2, so one press gives 3 or 1.
            QCOMPARE(form().levelBox->text(), button == u"level up" ? QStringLiteral("3") : QStringLiteral("1"));
        } else {
            // The keypad array counts from zero, so index 4 enters "5", into the cell selected
            // above.
            QTest::mouseClick(form().keypad[4], Qt::LeftButton);
            QCOMPARE(form().cell(open)->text(), QStringLiteral("5"));
        }
        QVERIFY(form().infoPanel->isVisible());
        // In the check row this also shows that an unsuccessful check leaves the clock running.
        QVERIFY(form().clockTimer->isEnabled());
        form().clockTimer->setEnabled(false);
    }

    // While shown, the panel lies over every cell: a click at a cell's place reaches the panel,
    // not the cell. The keypad beside it still works.
    void panelCoversTheBoard()
    {
        for (int i = 0; i < board::CellCount; ++i) {
            form().cell(i)->show();
            // Green makes a leaked click visible: a left click that reaches cell 72 turns it
            // white, as the end of this test shows.
            form().cell(i)->setBackColor(board::colour::Green);
        }
        QTest::mouseClick(form().infoButton, Qt::LeftButton);
        QVERIFY(form().infoPanel->isVisible());

        for (int i = 0; i < board::CellCount; ++i) {
            QWidget *hit = form().childAt(centreIn(form(), form().cell(i)));
            QVERIFY2(hit && (hit == form().infoPanel || form().infoPanel->isAncestorOf(hit)),
                     qPrintable(QStringLiteral("cell %1 is not covered").arg(i)));
        }
        // Unlike childAt, this asks the application by screen position, and it expects the bare
        // panel here, not one of its children.
        QCOMPARE(QApplication::widgetAt(form().mapToGlobal(centreIn(form(), form().cell(72)))),
                 static_cast<QWidget *>(form().infoPanel));

        QTest::mouseClick(form().windowHandle(), Qt::LeftButton, {}, centreIn(form(), form().cell(72)));
        QTest::mouseClick(form().windowHandle(), Qt::RightButton, {}, centreIn(form(), form().cell(73)));
        // Nothing has been selected yet, so this is still the starting value, and the keypad press
        // below therefore writes to cell 0.
        QCOMPARE(int(form().selectedCell), 0);
        QCOMPARE(form().cell(72)->backColor(), board::colour::Green);
        QCOMPARE(form().cell(73)->backColor(), board::colour::Green);
        QVERIFY(m_opened.isEmpty());

        QTest::mouseClick(form().keypad[2], Qt::LeftButton);
        QCOMPARE(form().cell(0)->text(), QStringLiteral("3"));
        QVERIFY(form().infoPanel->isVisible());

        // Hidden again, the cells take clicks.
        QTest::mouseClick(form().infoButton, Qt::LeftButton);
        // The same click as before now gets through, which proves that the panel, not a wrong
        // position, stopped it.
        QTest::mouseClick(form().windowHandle(), Qt::LeftButton, {}, centreIn(form(), form().cell(72)));
        QCOMPARE(int(form().selectedCell), 72);
        QCOMPARE(form().cell(72)->backColor(), board::colour::White);
    }

    // Each press of Donate asks the desktop once for the https page; the panel stays shown.
    void donateOpensThePage()
    {
        QTest::mouseClick(form().infoButton, Qt::LeftButton);
        QVERIFY(m_opened.isEmpty());

        const QUrl page(QStringLiteral("https://novenix.example.org/donate/donate.htm"));
        QCOMPARE(info::donationUrl(), page);
        QCOMPARE(QString::fromLatin1(info::DonationHost), page.host());

        // Sent through the window, so the button must also be uncovered to receive it.
        QTest::mouseClick(form().windowHandle(), Qt::LeftButton, {}, centreIn(form(), form().donateButton));
        QCOMPARE(m_opened, QList<QUrl>{page});
        QCOMPARE(m_opened[0].toString(), QStringLiteral("https://novenix.example.org/donate/donate.htm"));
        QVERIFY(form().infoPanel->isVisible());

        QTest::mouseClick(form().windowHandle(), Qt::LeftButton, {}, centreIn(form(), form().donateButton));
        QCOMPARE(m_opened, (QList<QUrl>{page, page}));
        QVERIFY(form().infoPanel->isVisible());
    }

    void creditText()
    {
        const QStringList lines = form().creditsLabel->text().split(u'\n');
        QCOMPARE(lines.size(), 5); // four lines, each ended
        QCOMPARE(lines[0], QString(45, u' '));
        QVERIFY(lines[1].startsWith(QStringLiteral("Készítette: ")));
        QVERIFY(lines[1].endsWith(u' '));
        // The literal is the prefix plus the closing space, so a longer line must have something
        // between them.
        QVERIFY(lines[1].size() > QStringLiteral("Készítette:  ").size());
        QVERIFY(!lines[2].trimmed().isEmpty());
        QVERIFY(lines[3].contains(u'@'));
        QCOMPARE(lines[4], QString());
        // As children of the panel, the label and the button show and hide with it.
        QCOMPARE(form().creditsLabel->parentWidget(), static_cast<QWidget *>(form().infoPanel));
        QCOMPARE(form().donateButton->parentWidget(), static_cast<QWidget *>(form().infoPanel));
    }
};

QTEST_MAIN(TestInfo)
#include "tst_info.moc"
