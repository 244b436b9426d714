#include "fuzz/harness.h"

#include "runtime/random.h"

#include <QApplication>
#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace fuzz {

GameWindow &startWindow()
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "novenix_fuzz";
    static char *argv[] = {name, nullptr};
    // Both live until the process ends; the fuzzer never returns to a point where they could go.
    static auto *app = new QApplication(argc, argv);
    Q_UNUSED(app);
    static auto *window = new GameWindow;
    window->show();
    window->activateWindow();
    rt::randomSource().seed(6);
    window->newGame();
    // The clock would tick into the snapshots between inputs.
    window->clockTimer->setEnabled(false);
    settle();
    return *window;
}

QString decode(std::span<const std::uint8_t> bytes, unsigned how)
{
    switch (how & 3u) {
    case 0: return QString::fromUtf8(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    case 1: return QString::fromLatin1(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size()));
    case 2: {
        QString text;
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.append(QChar(char16_t(bytes[i] | (bytes[i + 1] << 8))));
        return text;
    }
    default: {
        std::vector<char32_t> points;
        for (std::size_t i = 0; i + 3 < bytes.size(); i += 4)
            points.push_back(char32_t(bytes[i]) | char32_t(bytes[i + 1]) << 8 | char32_t(bytes[i + 2]) << 16
                             | char32_t(bytes[i + 3]) << 24);
        return QString::fromUcs4(points.data(), qsizetype(points.size()));
    }
    }
}

QString ruleOf(const QString &text)
{
    if (!text.isEmpty() && text[0] >= u'1' && text[0] <= u'9')
        return text.left(1);
    return QString();
}

bool isCellText(const QString &text)
{
    return text.isEmpty() || (text.size() == 1 && text[0] >= u'1' && text[0] <= u'9');
}

Snapshot snapshot(const GameWindow &window)
{
    Snapshot s;
    for (int i = 0; i < board::CellCount; ++i) {
        const rt::TextBox *c = window.cell(i);
        s.texts[std::size_t(i)] = c->text();
        s.looks[std::size_t(i)] = {c->backColor(), c->isLocked(), c->isVisible(), c->dragMode()};
    }
    s.level = window.levelBox->text();
    s.clock = window.clockBox->text();
    return s;
}

void fail(const char *what, const QString &detail)
{
    const QByteArray shown = detail.left(200).toUtf8().toPercentEncoding(" []:,()\"");
    std::fprintf(stderr, "invariant broken: %s %s\n", what, shown.constData());
    std::abort();
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace fuzz
