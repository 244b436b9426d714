// Fuzzes the cell text rule on the real cells. Each input writes one text into one cell, by code
// or the way a player does (typing, inserting at the caret, pasting), and the cell must then hold
// "" or one digit 1 to 9: the first character of the text it was given when that is such a
// digit. Nothing else may change: not the cell's colour, lock, visibility or drag mode, and no
// other cell.
//
// Input: byte 0 picks the action (bits 2..) and how the rest is read as text (bits 0-1),
// byte 1 the cell, byte 2 the caret or selection, the rest is the text.
#include "fuzz/harness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

#include <vector>

namespace {

GameWindow *window = nullptr;
std::vector<rt::TextBox *> openCells;  // visible and unlocked after the deal
std::vector<rt::TextBox *> givenCells; // locked

enum class Action { CodeWrite, Insert, Paste, TypeText, TypeKeys, TypeIntoGiven, Count };

// The key a character is typed with.
Qt::Key keyFor(QChar ch)
{
    switch (ch.unicode()) {
    case u'\b': return Qt::Key_Backspace;
    case u'\t': return Qt::Key_Tab;
    case u'\r':
    case u'\n': return Qt::Key_Return;
    case 0x1B: return Qt::Key_Escape;
    case 0x7F: return Qt::Key_Delete;
    default: break;
    }
    if (ch.unicode() >= 0x20 && ch.unicode() < 0x7F)
        return Qt::Key(ch.toUpper().unicode()); // Qt's keys use the ASCII codes here
    return Qt::Key_unknown;
}

struct Stroke {
    Qt::Key key;
    const char *text;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};

// Digits, a few characters the rule drops, and the keys that move the caret, delete or select.
const Stroke kStrokes[] = {
    {Qt::Key_1, "1"}, {Qt::Key_2, "2"}, {Qt::Key_3, "3"}, {Qt::Key_5, "5"}, {Qt::Key_7, "7"},
    {Qt::Key_9, "9"}, {Qt::Key_0, "0"}, {Qt::Key_A, "a"}, {Qt::Key_Space, " "}, {Qt::Key_Minus, "-"},
    {Qt::Key_Period, "."}, {Qt::Key_Backspace, ""}, {Qt::Key_Delete, ""}, {Qt::Key_Left, ""},
    {Qt::Key_Right, ""}, {Qt::Key_Home, ""}, {Qt::Key_End, ""},
    {Qt::Key_Home, "", Qt::ShiftModifier}, {Qt::Key_End, "", Qt::ShiftModifier},
};

// Puts the caret, or a selection, where byte `b` says.
void placeCaret(rt::TextBox *c, std::uint8_t b)
{
    c->deselect();
    const int length = int(c->text().size());
    switch (b & 3u) {
    case 0: c->setCursorPosition(0); break;
    case 1: c->setCursorPosition(length); break;
    case 2: c->selectAll(); break;
    default: c->setCursorPosition((b >> 2) % (length + 1)); break;
    }
}

// Watches one cell for the player's edits: the text an edit produced, before the rule ran.
class EditWatch {
public:
    explicit EditWatch(rt::TextBox *c)
        : m_cell(c)
        , m_before(c->text())
    {
        m_connection = QObject::connect(c, &QLineEdit::textEdited, [this](const QString &text) {
            if (!m_edited)
                m_raw = text;
            m_edited = true;
        });
    }
    ~EditWatch() { QObject::disconnect(m_connection); }
    EditWatch(const EditWatch &) = delete;
    EditWatch &operator=(const EditWatch &) = delete;

    // After one edit: the cell holds what the rule makes of the edited text, or, when the edit
    // changed nothing, what it held before.
    void check(const char *how)
    {
        const QString now = m_cell->text();
        if (!fuzz::isCellText(now))
            fuzz::fail(how, QStringLiteral("left the cell holding ") + now);
        const QString expected = m_edited ? fuzz::ruleOf(m_raw) : m_before;
        if (now != expected)
            fuzz::fail(how, QStringLiteral("edited to [%1], cell holds [%2], expected [%3]")
                                .arg(m_raw, now, expected));
        m_before = now;
        m_edited = false;
    }

private:
    rt::TextBox *m_cell;
    QString m_before;
    QString m_raw;
    bool m_edited = false;
    QMetaObject::Connection m_connection;
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    window = &fuzz::startWindow();
    for (int i = 0; i < board::CellCount; ++i) {
        rt::TextBox *c = window->cell(i);
        (c->isLocked() ? givenCells : openCells).push_back(c);
        if (!c->isVisible())
            fuzz::fail("a cell is hidden after the deal");
    }
    if (openCells.empty() || givenCells.empty())
        fuzz::fail("the deal left no open or no given cell");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::span<const std::uint8_t> payload(data + 3, size - 3);
    const auto action = Action((data[0] >> 2) % unsigned(Action::Count));
    const QString text = fuzz::decode(payload, data[0]);

    rt::TextBox *c = nullptr;
    switch (action) {
    case Action::CodeWrite: c = window->cell(data[1] % board::CellCount); break;
    case Action::TypeIntoGiven: c = givenCells[data[1] % givenCells.size()]; break;
    default: c = openCells[data[1] % openCells.size()]; break;
    }
    int index = 0;
    while (window->cell(index) != c)
        ++index;
    const fuzz::Snapshot before = fuzz::snapshot(*window);

    switch (action) {
    case Action::CodeWrite: {
        c->setText(text);
        const QString now = c->text();
        if (now != fuzz::ruleOf(text))
            fuzz::fail("a write by code", QStringLiteral("of [%1] left [%2]").arg(text, now));
        break;
    }
    case Action::Insert: {
        EditWatch watch(c);
        placeCaret(c, data[2]);
        c->insert(text);
        watch.check("inserting at the caret");
        break;
    }
    case Action::Paste: {
        EditWatch watch(c);
        QGuiApplication::clipboard()->setText(text);
        placeCaret(c, data[2]);
        c->paste();
        watch.check("pasting");
        break;
    }
    case Action::TypeText:
    case Action::TypeIntoGiven: {
        EditWatch watch(c);
        c->setFocus();
        placeCaret(c, data[2]);
        for (const QChar ch : text.left(256)) {
            QTest::sendKeyEvent(QTest::Click, c, keyFor(ch), QString(ch), Qt::NoModifier);
            watch.check("typing");
        }
        break;
    }
    case Action::TypeKeys: {
        EditWatch watch(c);
        c->setFocus();
        placeCaret(c, data[2]);
        for (const std::uint8_t b : payload.first(std::min<std::size_t>(payload.size(), 256))) {
            const Stroke &s = kStrokes[b % std::size(kStrokes)];
            QTest::sendKeyEvent(QTest::Click, c, s.key, QString::fromLatin1(s.text), s.modifiers);
            watch.check("typing keys");
        }
        break;
    }
    case Action::Count: break;
    }
    fuzz::settle();

    fuzz::Snapshot after = fuzz::snapshot(*window);
    if (!fuzz::isCellText(after.texts[std::size_t(index)]))
        fuzz::fail("the cell holds", after.texts[std::size_t(index)]);
    if (action == Action::TypeIntoGiven && after.texts[std::size_t(index)] != before.texts[std::size_t(index)])
        fuzz::fail("typing changed a given cell");
    after.texts[std::size_t(index)] = before.texts[std::size_t(index)];
    if (after != before)
        fuzz::fail("something besides the cell's text changed");
    return 0;
}
