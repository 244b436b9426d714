// The info panel over the board and its donation link.
#include "info/info.h"
#include "shell/services.h"
#include "support/boardtext.h"

#include <QApplication>
#include <QtTest>

#include <memory>

using testing::centreIn;

class TestInfo : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<Form1> m_form;
    QList<QUrl> m_opened;

    Form1 &form() { return *m_form; }

private slots:
    void init()
    {
        m_opened.clear();
        rt::setUrlOpener([this](const QUrl &url) { m_opened.append(url); });
        m_form = std::make_unique<Form1>();
        m_form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    }

    void cleanup()
    {
        m_form.reset();
        rt::setUrlOpener({});
    }

    void infoToggles()
    {
        QVERIFY(form().Picture2->isHidden());
        QTest::mouseClick(form().Command11, Qt::LeftButton);
        QVERIFY(form().Picture2->isVisible());
        QTest::mouseClick(form().Command11, Qt::LeftButton);
        QVERIFY(form().Picture2->isHidden());
        QTest::mouseClick(form().Command11, Qt::LeftButton);
        QVERIFY(form().Picture2->isVisible());
    }

    // While shown, the panel lies over every cell: a click at a cell's place reaches the panel,
    // not the cell. The keypad beside it still works.
    void panelCoversTheBoard()
    {
        for (int i = 0; i < board::CellCount; ++i) {
            form().cell(i)->show();
            form().cell(i)->setBackColor(board::colour::Green);
        }
        QTest::mouseClick(form().Command11, Qt::LeftButton);
        QVERIFY(form().Picture2->isVisible());

        for (int i = 0; i < board::CellCount; ++i) {
            QWidget *hit = form().childAt(centreIn(form(), form().cell(i)));
            QVERIFY2(hit && (hit == form().Picture2 || form().Picture2->isAncestorOf(hit)),
                     qPrintable(QStringLiteral("cell %1 is not covered").arg(i)));
        }
        QCOMPARE(QApplication::widgetAt(form().mapToGlobal(centreIn(form(), form().cell(72)))),
                 static_cast<QWidget *>(form().Picture2));

        QTest::mouseClick(form().windowHandle(), Qt::LeftButton, {}, centreIn(form(), form().cell(72)));
        QTest::mouseClick(form().windowHandle(), Qt::RightButton, {}, centreIn(form(), form().cell(73)));
        QCOMPARE(int(form().selcell), 0);
        QCOMPARE(form().cell(72)->backColor(), board::colour::Green);
        QCOMPARE(form().cell(73)->backColor(), board::colour::Green);
        QVERIFY(m_opened.isEmpty());

        QTest::mouseClick(form().Command13[2], Qt::LeftButton);
        QCOMPARE(form().cell(0)->text(), QStringLiteral("3"));
        QVERIFY(form().Picture2->isVisible());

        // Hidden again, the cells take clicks.
        QTest::mouseClick(form().Command11, Qt::LeftButton);
        QTest::mouseClick(form().windowHandle(), Qt::LeftButton, {}, centreIn(form(), form().cell(72)));
        QCOMPARE(int(form().selcell), 72);
        QCOMPARE(form().cell(72)->backColor(), board::colour::White);
    }

    // Each press of Donate asks the desktop once for the https page; the panel stays shown.
    void donateOpensThePage()
    {
        QTest::mouseClick(form().Command11, Qt::LeftButton);
        QVERIFY(m_opened.isEmpty());

        const QUrl page(QStringLiteral("https://novenix.example.org/donate/donate.htm"));
        QCOMPARE(info::donationUrl(), page);
        QCOMPARE(QString::fromLatin1(info::DonationHost), page.host());

        QTest::mouseClick(form().windowHandle(), Qt::LeftButton, {}, centreIn(form(), form().Command12));
        QCOMPARE(m_opened, QList<QUrl>{page});
        QCOMPARE(m_opened[0].toString(), QStringLiteral("https://novenix.example.org/donate/donate.htm"));
        QVERIFY(form().Picture2->isVisible());

        QTest::mouseClick(form().windowHandle(), Qt::LeftButton, {}, centreIn(form(), form().Command12));
        QCOMPARE(m_opened, (QList<QUrl>{page, page}));
        QVERIFY(form().Picture2->isVisible());
    }

    void creditText()
    {
        const QStringList lines = form().Label1->text().split(u'\n');
        QCOMPARE(lines.size(), 5); // four lines, each ended
        QCOMPARE(lines[0], QString(45, u' '));
        QVERIFY(lines[1].startsWith(QStringLiteral("Készítette: ")));
        QVERIFY(lines[1].endsWith(u' '));
        QVERIFY(lines[1].size() > QStringLiteral("Készítette:  ").size());
        QVERIFY(!lines[2].trimmed().isEmpty());
        QVERIFY(lines[3].contains(u'@'));
        QCOMPARE(lines[4], QString());
        QCOMPARE(form().Label1->parentWidget(), static_cast<QWidget *>(form().Picture2));
        QCOMPARE(form().Command12->parentWidget(), static_cast<QWidget *>(form().Picture2));
    }
};

QTEST_MAIN(TestInfo)
#include "tst_info.moc"
