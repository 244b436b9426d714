// What assistive technology learns about the window, read back through Qt's accessibility
// interface: a Hungarian name for every control the player can reach, and for each cell its
// row and column, its kind, its digit, and an announcement whenever its text or colour changes.
#include "shell/form1.h"
#include "shell/random.h"
#include "shell/services.h"
#include "support/qtry.h"

#include <QAccessible>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <memory>
#include <vector>

namespace {

// The announcements made while a test runs: which object, what changed, and the object's
// description at that moment.
struct Announcement {
    QObject *object;
    QAccessible::Event type;
    QString description;
    QAccessible::State changed; // of a state change
};
std::vector<Announcement> g_announcements;

void recordAnnouncement(QAccessibleEvent *event)
{
    QString description;
    if (QAccessibleInterface *iface = event->accessibleInterface())
        description = iface->text(QAccessible::Description);
    QAccessible::State changed;
    if (event->type() == QAccessible::StateChanged)
        changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
    g_announcements.push_back({event->object(), event->type(), description, changed});
}

QAccessibleInterface *accessible(QObject *object)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(object);
    if (!iface)
        qFatal("no accessible interface for %s", qPrintable(object->objectName()));
    return iface;
}

bool isTextChange(QAccessible::Event type)
{
    return type == QAccessible::TextInserted || type == QAccessible::TextRemoved
        || type == QAccessible::TextUpdated || type == QAccessible::ValueChanged;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { g_announcements.clear(); }

    void controlsHaveHungarianNames();
    void everyReachableControlIsNamed();
    void cellsTellPlaceKindAndDigit_data();
    void cellsTellPlaceKindAndDigit();
    void typingAndKeypadAreAnnounced();
    void colourChangesAreAnnounced();
    void editsKeepTheLock_data();
    void editsKeepTheLock();
    void stateFollowsTheLock();
    void unseenControlsTakeNoAction();

private:
    [[nodiscard]] int firstCell(quint32 colour, const std::vector<int> &besides = {}) const;
    // The announcements about `object` of the kinds `wanted` selects, in order.
    [[nodiscard]] static std::vector<Announcement> announcementsOf(QObject *object, bool (*wanted)(QAccessible::Event));

    std::unique_ptr<Form1> m_form;
    int m_given = -1, m_open = -1, m_marked = -1, m_conflict = -1;
};

void AccessibilityTest::initTestCase()
{
    // What a screen reader's bridge does when it starts listening.
    QPlatformAccessibility *bridge = QGuiApplicationPrivate::platformIntegration()->accessibility();
    QVERIFY(bridge);
    bridge->setActive(true);
    QVERIFY(QAccessible::isActive());
    QAccessible::installUpdateHandler(recordAnnouncement);

    rt::rnd().seed(5);
    m_form = std::make_unique<Form1>();
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
    QTest::mouseClick(m_form->Command1, Qt::LeftButton);
    // A dealt board has empty open cells after filled ones, so the check flags one of them.
    QTest::mouseClick(m_form->Command8, Qt::LeftButton);
    m_conflict = firstCell(board::colour::Red);
    if (m_conflict < 0)
        m_conflict = firstCell(board::colour::Magenta);
    m_given = firstCell(board::colour::ButtonFace);
    m_open = firstCell(board::colour::White, {m_conflict});
    const int toMark = firstCell(board::colour::White, {m_conflict, m_open});
    QVERIFY(m_conflict >= 0 && m_given >= 0 && m_open >= 0 && toMark >= 0);
    QTest::mouseClick(m_form->cell(toMark), Qt::RightButton);
    QCOMPARE(m_form->cell(toMark)->backColor(), board::colour::Green);
    m_marked = toMark;
}

void AccessibilityTest::cleanupTestCase()
{
    m_form.reset();
    QAccessible::installUpdateHandler(nullptr);
}

int AccessibilityTest::firstCell(quint32 colour, const std::vector<int> &besides) const
{
    for (int i = 0; i < board::CellCount; ++i) {
        if (m_form->cell(i)->backColor() == colour && std::find(besides.begin(), besides.end(), i) == besides.end())
            return i;
    }
    return -1;
}

std::vector<Announcement> AccessibilityTest::announcementsOf(QObject *object, bool (*wanted)(QAccessible::Event))
{
    std::vector<Announcement> found;
    for (const Announcement &a : g_announcements) {
        if (a.object == object && wanted(a.type))
            found.push_back(a);
    }
    return found;
}

void AccessibilityTest::controlsHaveHungarianNames()
{
    Form1 &f = *m_form;
    const std::vector<std::pair<QWidget *, QString>> names = {
        {f.Command1, QStringLiteral("Új játék")},    {f.Command8, QStringLiteral("Ellenőrzés")},
        {f.Text4, QStringLiteral("Óra")},            {f.Command11, QStringLiteral("Info")},
        {f.Text3, QStringLiteral("Szint")},          {f.Command9, QStringLiteral("Szint fel")},
        {f.Command10, QStringLiteral("Szint le")},   {f.Picture1, QStringLiteral("Tábla")},
        {f.Picture2, QStringLiteral("Információ")},  {f.Command12, QStringLiteral("Adomány")},
        {f.Command13[0], QStringLiteral("Számgomb 1")}, {f.Command13[4], QStringLiteral("Számgomb 5")},
        {f.Command13[8], QStringLiteral("Számgomb 9")}, {&f, QStringLiteral("Novenix 1.1")},
    };
    for (const auto &[widget, name] : names)
        QCOMPARE(accessible(widget)->text(QAccessible::Name), name);
    // The buttons are still buttons and the displays still text, with their texts as values.
    QCOMPARE(accessible(f.Command1)->role(), QAccessible::Button);
    QCOMPARE(accessible(f.Command9)->role(), QAccessible::Button);
    QCOMPARE(accessible(f.Text3)->text(QAccessible::Value), QStringLiteral("2"));
    QVERIFY(accessible(f.Text3)->state().readOnly);
    QCOMPARE(accessible(f.Text4)->role(), QAccessible::EditableText);
    QVERIFY(!accessible(f.Text4)->state().readOnly);
}

void AccessibilityTest::everyReachableControlIsNamed()
{
    // Every control in the tab chain.
    Form1 &f = *m_form;
    int reachable = 0;
    for (QWidget *w = f.nextInFocusChain(); w != &f; w = w->nextInFocusChain()) {
        if (!(w->focusPolicy() & Qt::TabFocus))
            continue;
        ++reachable;
        const QString name = accessible(w)->text(QAccessible::Name);
        QVERIFY2(name.size() >= 3 && name.at(0).isUpper(), qPrintable(w->objectName() + QStringLiteral(": ") + name));
    }
    // 81 cells, 9 keys, 4 picture buttons, the 2 level buttons, 2 text boxes, the board and the panel.
    QCOMPARE(reachable, 100);
}

void AccessibilityTest::cellsTellPlaceKindAndDigit_data()
{
    QTest::addColumn<QString>("which");
    QTest::addColumn<QString>("kind");
    QTest::newRow("given") << "given" << "adott";
    QTest::newRow("open") << "open" << "nyitott";
    QTest::newRow("marked") << "marked" << "megjelölt";
    QTest::newRow("conflict") << "conflict" << "ütközés";
}

void AccessibilityTest::cellsTellPlaceKindAndDigit()
{
    QFETCH(QString, which);
    QFETCH(QString, kind);
    const int index = which == u"given" ? m_given : which == u"open" ? m_open : which == u"marked" ? m_marked : m_conflict;
    rt::TextBox *cell = m_form->cell(index);
    QAccessibleInterface *iface = accessible(cell);

    const QString place = QStringLiteral("Sor %1, oszlop %2").arg(index / 9 + 1).arg(index % 9 + 1);
    const QString digit = cell->text().isEmpty() ? QStringLiteral("üres") : cell->text();
    QCOMPARE(iface->text(QAccessible::Name), place);
    QCOMPARE(iface->text(QAccessible::Description), kind + QStringLiteral(", ") + digit);
    QCOMPARE(iface->text(QAccessible::Value), cell->text());
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QCOMPARE(bool(iface->state().readOnly), cell->isLocked());
    QCOMPARE(bool(iface->state().readOnly), which == u"given");
    QVERIFY(iface->state().focusable);
    QVERIFY(!iface->state().invisible);
    if (which == u"given")
        QVERIFY(!cell->text().isEmpty());
    else if (which != u"conflict")
        QVERIFY(cell->text().isEmpty());
}

void AccessibilityTest::typingAndKeypadAreAnnounced()
{
    rt::TextBox *cell = m_form->cell(m_open);
    QTest::mouseClick(cell, Qt::LeftButton);
    NOVENIX_QTRY(QTRY_VERIFY(cell->hasFocus()));
    g_announcements.clear();

    QTest::keyClick(cell, '7');
    QCOMPARE(cell->text(), QStringLiteral("7"));
    QVERIFY(!announcementsOf(cell, isTextChange).empty());
    auto described = announcementsOf(cell, [](QAccessible::Event t) { return t == QAccessible::DescriptionChanged; });
    QVERIFY(!described.empty());
    QCOMPARE(described.back().description, QStringLiteral("nyitott, 7"));

    // A letter is dropped by the cell text rule: the cell ends as it was, and says so.
    QTest::keyClick(cell, Qt::Key_A);
    QCOMPARE(accessible(cell)->text(QAccessible::Description), QStringLiteral("nyitott, 7"));

    // The keypad writes into the cell clicked last.
    g_announcements.clear();
    QTest::mouseClick(m_form->Command13[2], Qt::LeftButton);
    QCOMPARE(cell->text(), QStringLiteral("3"));
    QVERIFY(!announcementsOf(cell, isTextChange).empty());
    QCOMPARE(accessible(cell)->text(QAccessible::Description), QStringLiteral("nyitott, 3"));
    QCOMPARE(accessible(cell)->text(QAccessible::Value), QStringLiteral("3"));

    // Deleting it leaves the cell empty.
    QTest::mouseClick(cell, Qt::LeftButton);
    cell->selectAll();
    QTest::keyClick(cell, Qt::Key_Delete);
    QCOMPARE(accessible(cell)->text(QAccessible::Description), QStringLiteral("nyitott, üres"));
}

void AccessibilityTest::colourChangesAreAnnounced()
{
    const auto descriptionChanged = [](QAccessible::Event t) { return t == QAccessible::DescriptionChanged; };
    rt::TextBox *open = m_form->cell(m_open);
    rt::TextBox *conflict = m_form->cell(m_conflict);

    // Marking an open cell, and clicking it clear again.
    QTest::mouseClick(open, Qt::RightButton);
    auto described = announcementsOf(open, descriptionChanged);
    QCOMPARE(described.size(), std::size_t(1));
    QVERIFY2(described.back().description.startsWith(QStringLiteral("megjelölt, ")), qPrintable(described.back().description));
    QTest::mouseClick(open, Qt::LeftButton);
    described = announcementsOf(open, descriptionChanged);
    QCOMPARE(described.size(), std::size_t(2));
    QVERIFY(described.back().description.startsWith(QStringLiteral("nyitott, ")));

    // A click clears a conflict colour.
    QTest::mouseClick(conflict, Qt::LeftButton);
    described = announcementsOf(conflict, descriptionChanged);
    QCOMPARE(described.size(), std::size_t(1));
    QVERIFY(described.back().description.startsWith(QStringLiteral("nyitott, ")));

    // A new deal makes every cell a given again, or open, and each cell says so.
    g_announcements.clear();
    QTest::mouseClick(m_form->Command1, Qt::LeftButton);
    for (int i = 0; i < board::CellCount; ++i) {
        rt::TextBox *cell = m_form->cell(i);
        const QString expected = cell->backColor() == board::colour::ButtonFace
                                   ? QStringLiteral("adott, ") + cell->text()
                                   : QStringLiteral("nyitott, üres");
        QCOMPARE(accessible(cell)->text(QAccessible::Description), expected);
    }
    QVERIFY(!announcementsOf(open, descriptionChanged).empty());
}

// Every edit assistive technology can make of a text box, on a locked and an unlocked one. A
// locked box reads as read-only and not editable, and keeps its text; an unlocked one takes
// the edit as typing, through the cell rule where it is a cell.
void AccessibilityTest::editsKeepTheLock_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after"); // empty: unchanged

    const struct {
        const char *box;
        const char *before;
        bool locked;
    } boxes[] = {{"given", "4", true}, {"level", "2", true}, {"open", "", false}, {"clock", "00:00:00", false}};
    for (const auto &b : boxes) {
        const auto row = [&](const char *call, const char *unlockedAfter) {
            QTest::addRow("%s, %s", b.box, call) << QString::fromLatin1(b.box) << QString::fromLatin1(call)
                                                  << QString::fromLatin1(b.before)
                                                  << (b.locked ? QString() : QString::fromUtf8(unlockedAfter));
        };
        const bool cell = b.box == std::string_view("open");
        row("set value", cell ? "1" : "123");
        row("insert", cell ? "7" : "700:00:00");
        row("replace all", cell ? "" : "a");
        row("delete all", "");
    }
}

void AccessibilityTest::editsKeepTheLock()
{
    QFETCH(QString, box);
    QFETCH(QString, call);
    QFETCH(QString, before);
    QFETCH(QString, after);

    // The board as the tests before left it: find a given and an open cell on it.
    rt::TextBox *target = box == u"given"   ? m_form->cell(firstCell(board::colour::ButtonFace))
                        : box == u"level"   ? m_form->Text3
                        : box == u"clock"   ? m_form->Text4
                                            : m_form->cell(firstCell(board::colour::White));
    target->setText(before);
    QAccessibleInterface *iface = accessible(target);
    QAccessibleEditableTextInterface *editing = iface->editableTextInterface();
    QVERIFY(editing);
    QVERIFY(iface->textInterface());
    const bool locked = target->isLocked();
    QCOMPARE(bool(iface->state().readOnly), locked);
    QCOMPARE(bool(iface->state().editable), !locked);

    const int length = int(before.size());
    if (call == u"set value")
        iface->setText(QAccessible::Value, QStringLiteral("123"));
    else if (call == u"insert")
        editing->insertText(0, QStringLiteral("7"));
    else if (call == u"replace all")
        editing->replaceText(0, length, QStringLiteral("a"));
    else
        editing->deleteText(0, length);

    QCOMPARE(target->text(), locked ? before : after);
    QCOMPARE(iface->textInterface()->text(0, iface->textInterface()->characterCount()), target->text());
    target->setText(before);
}

// The read-only state follows the lock, and assistive technology hears of each change.
void AccessibilityTest::stateFollowsTheLock()
{
    rt::TextBox *cell = m_form->cell(firstCell(board::colour::White));
    QVERIFY(!cell->isLocked());
    g_announcements.clear();
    const auto stateChanged = [](QAccessible::Event t) { return t == QAccessible::StateChanged; };

    // Both sides of each change are told: read-only or not, editable or not.
    const auto told = [&cell, &stateChanged] {
        std::pair<int, int> readOnlyAndEditable;
        for (const Announcement &a : announcementsOf(cell, stateChanged)) {
            readOnlyAndEditable.first += a.changed.readOnly ? 1 : 0;
            readOnlyAndEditable.second += a.changed.editable ? 1 : 0;
        }
        return readOnlyAndEditable;
    };
    cell->setLocked(true);
    QCOMPARE(told(), std::make_pair(1, 1));
    const std::size_t locking = announcementsOf(cell, stateChanged).size();
    QVERIFY(accessible(cell)->state().readOnly);
    QVERIFY(!accessible(cell)->state().editable);
    cell->setLocked(true);
    QCOMPARE(announcementsOf(cell, stateChanged).size(), locking);
    cell->setLocked(false);
    QVERIFY(announcementsOf(cell, stateChanged).size() > locking);
    QCOMPARE(told(), std::make_pair(2, 2));
    QVERIFY(!accessible(cell)->state().readOnly);
    QVERIFY(accessible(cell)->state().editable);

    // A deal locks every cell and unlocks the open ones: each ends in the state it reads.
    g_announcements.clear();
    QTest::mouseClick(m_form->Command1, Qt::LeftButton);
    for (int i = 0; i < board::CellCount; ++i) {
        rt::TextBox *c = m_form->cell(i);
        QCOMPARE(bool(accessible(c)->state().readOnly), c->isLocked());
        QCOMPARE(bool(accessible(c)->state().editable), !c->isLocked());
        if (!c->isLocked())
            QVERIFY(!announcementsOf(c, stateChanged).empty());
    }
}

// What the player cannot see, assistive technology cannot press, focus or edit; the buttons
// that are never shown have no accessible object at all.
void AccessibilityTest::unseenControlsTakeNoAction()
{
    for (QObject *neverShown : {static_cast<QObject *>(m_form->Command2), static_cast<QObject *>(m_form->Command3),
                                static_cast<QObject *>(m_form->Command4), static_cast<QObject *>(m_form->Command5),
                                static_cast<QObject *>(m_form->Command7)})
        QVERIFY(!QAccessible::queryAccessibleInterface(neverShown));

    int opened = 0;
    rt::setUrlOpener([&opened](const QUrl &) { ++opened; });
    const auto restore = qScopeGuard([] { rt::setUrlOpener({}); });

    // The donate button while the info panel is hidden.
    QVERIFY(!m_form->Picture2->isVisible());
    for (QObject *unseen : {static_cast<QObject *>(m_form->Command12), static_cast<QObject *>(m_form->Picture2)}) {
        QAccessibleActionInterface *actions = accessible(unseen)->actionInterface();
        QVERIFY(actions);
        QVERIFY(actions->actionNames().isEmpty());
        for (const QString &name : {QAccessibleActionInterface::pressAction(), QAccessibleActionInterface::setFocusAction()})
            actions->doAction(name);
    }
    QTest::qWait(150);
    QCOMPARE(opened, 0);
    QVERIFY(!m_form->Picture2->hasFocus() && !m_form->Command12->hasFocus());

    // A press runs once the caller has had its answer, as a click would after it: the level
    // goes up only after doAction() has returned.
    const QString level = m_form->Text3->text();
    QAccessibleActionInterface *down = accessible(m_form->Command10)->actionInterface();
    down->doAction(QAccessibleActionInterface::pressAction());
    QCOMPARE(m_form->Text3->text(), level);
    NOVENIX_QTRY(QTRY_COMPARE(m_form->Text3->text(), rt::str(std::max(1.0, rt::val(level) - 1))));

    // Shown, it is pressed as by a click.
    QTest::mouseClick(m_form->Command11, Qt::LeftButton);
    QAccessibleActionInterface *donate = accessible(m_form->Command12)->actionInterface();
    QVERIFY(donate->actionNames().contains(QAccessibleActionInterface::pressAction()));
    donate->doAction(QAccessibleActionInterface::pressAction());
    NOVENIX_QTRY(QTRY_COMPARE(opened, 1));
    QTest::mouseClick(m_form->Command11, Qt::LeftButton);

    // A hidden open cell: no focus, no edit.
    rt::TextBox *cell = m_form->cell(firstCell(board::colour::White));
    cell->hide();
    QAccessibleInterface *iface = accessible(cell);
    QVERIFY(iface->actionInterface()->actionNames().isEmpty());
    iface->actionInterface()->doAction(QAccessibleActionInterface::setFocusAction());
    iface->editableTextInterface()->insertText(0, QStringLiteral("5"));
    iface->setText(QAccessible::Value, QStringLiteral("6"));
    QVERIFY(!cell->hasFocus());
    QCOMPARE(cell->text(), QString());
    cell->show();
    QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::setFocusAction()));
}

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
