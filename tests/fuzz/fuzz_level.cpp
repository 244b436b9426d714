// Fuzzes the level clamp on the real level box and buttons. Each input starts from a level
// 1 to 9 and then either presses "+" and "-" in the order its bytes say (by a real click or by
// the handler), writes an arbitrary text into the level box by code, or types and pastes into
// the box. The board never changes, and:
//   - after every press the level is "1" to "9", one step from before, held at 1 and 9;
//   - a text written by code whose value is 0 becomes "1", one whose value is above 9 becomes
//     "9", and any other stays as written;
//   - typing and pasting change nothing: the box is locked.
//
// Input: byte 0 picks the mode (bits 0-1) and how the rest is read as text (bits 2-3), byte 1
// the starting level, the rest drives the mode.
#include "fuzz/harness.h"

#include "runtime/services.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>

namespace {

GameWindow *window = nullptr;

QString levelText(int level)
{
    return QString::number(level);
}

void checkBoard(const fuzz::Snapshot &before, const QString &expectedLevel, const char *after)
{
    fuzz::Snapshot now = fuzz::snapshot(*window);
    if (now.level != expectedLevel)
        fuzz::fail(after, QStringLiteral("the level is [%1], expected [%2]").arg(now.level, expectedLevel));
    now.level = before.level;
    if (now != before)
        fuzz::fail(after, QStringLiteral("changed the board or the clock"));
}

void pressSteps(std::span<const std::uint8_t> steps, int level, const fuzz::Snapshot &before)
{
    for (const std::uint8_t b : steps.first(std::min<std::size_t>(steps.size(), 512))) {
        const bool up = b & 1u;
        if (b & 2u)
            QTest::mouseClick(up ? window->levelUpButton : window->levelDownButton, Qt::LeftButton);
        else if (up)
            window->levelUp();
        else
            window->levelDown();
        level = std::clamp(level + (up ? 1 : -1), 1, 9);
        checkBoard(before, levelText(level), up ? "pressing +" : "pressing -");
    }
}

void writeByCode(const QString &text, const fuzz::Snapshot &before)
{
    const QString held = text.left(window->levelBox->maxLength()); // what a text box can hold
    const double value = rt::leadingNumber(held);
    const QString expected = value == 0 ? QStringLiteral("1") : value > 9 ? QStringLiteral("9") : held;
    window->levelBox->setText(text);
    checkBoard(before, expected, "a write by code");
}

void typeAndPaste(const QString &text, const fuzz::Snapshot &before)
{
    rt::TextBox *box = window->levelBox;
    box->setFocus();
    for (const QChar ch : text.left(64))
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_Backspace);
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClick(box, Qt::Key_X, Qt::ControlModifier);
    QGuiApplication::clipboard()->setText(text);
    box->selectAll();
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
    checkBoard(before, before.level, "typing into the locked level box");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    window = &fuzz::startWindow();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2)
        return 0;
    const int start = data[1] % 9 + 1;
    window->levelBox->setText(levelText(start));
    if (window->levelBox->text() != levelText(start))
        fuzz::fail("the clamp changed a level within 1..9");
    const fuzz::Snapshot before = fuzz::snapshot(*window);
    const std::span<const std::uint8_t> rest(data + 2, size - 2);

    switch (data[0] & 3u) {
    case 0:
    case 3: pressSteps(rest, start, before); break;
    case 1: writeByCode(fuzz::decode(rest, data[0] >> 2), before); break;
    case 2: typeAndPaste(fuzz::decode(rest, data[0] >> 2), before); break;
    }
    fuzz::settle();
    return 0;
}
