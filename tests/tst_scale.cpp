// The window at screen scale 2: drawn in two processes, at QT_SCALE_FACTOR 1 and 2 (the toolkit
// reads the factor at start-up), after the same reproducible deal. At scale 2 the window is twice
// the size and every landmark keeps its proportions: the board, its cells and the white gaps
// between boxes, the keypad and the top row; the digits fit their cells, and the pictures are
// drawn from their vector sources rather than blown up from bitmaps.
#include "window/gamewindow.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <set>

namespace {

QImage grabAtScale(const QString &dir, int scale)
{
    const QString file = dir + QStringLiteral("/scale%1.png").arg(scale);
    QProcess grab;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(scale));
    environment.remove(QStringLiteral("QT_SCREEN_SCALE_FACTORS"));
    grab.setProcessEnvironment(environment);
    grab.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    grab.start(QStringLiteral(NOVENIX_GRAB_WINDOW), {file});
    // A limit for a grab that hangs only: under the sanitizers a loaded machine takes seconds.
    if (!grab.waitForFinished(180000)) {
        qWarning("the grab at scale %d did not end within 180 s", scale);
        grab.kill();
        grab.waitForFinished();
        return {};
    }
    if (grab.exitStatus() != QProcess::NormalExit || grab.exitCode() != 0) {
        qWarning("the grab at scale %d failed with status %d", scale, grab.exitCode());
        return {};
    }
    return QImage(file).convertToFormat(QImage::Format_RGB32);
}

int lightness(QRgb pixel)
{
    return (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000;
}

bool differ(QRgb a, QRgb b)
{
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60;
}

// The places along a scan line where the colour changes: positions p where pixels p - 1 and p
// differ. A horizontal line runs at row `at` from `from` to `to` (exclusive); a vertical one
// at column `at`.
std::vector<int> boundaries(const QImage &image, Qt::Orientation orientation, int at, int from, int to)
{
    std::vector<int> found;
    const auto pixel = [&](int p) {
        return orientation == Qt::Horizontal ? image.pixel(p, at) : image.pixel(at, p);
    };
    for (int p = from + 1; p < to; ++p) {
        if (differ(pixel(p - 1), pixel(p)))
            found.push_back(p);
    }
    return found;
}

QString describe(const std::vector<int> &values)
{
    QStringList parts;
    for (int v : values)
        parts << QString::number(v);
    return parts.join(u' ');
}

// The dark pixels (the digit) inside a rectangle, as their bounding box.
QRect darkBounds(const QImage &image, const QRect &area)
{
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (lightness(image.pixel(x, y)) < 90)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

QRect scaled(const QRect &r, int scale)
{
    return QRect(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale);
}

} // namespace

class ScaleTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase() { m_form.reset(); }

    void windowIsTwiceTheSize();
    void landmarksKeepTheirProportions_data();
    void landmarksKeepTheirProportions();
    void digitsFitTheirCells();
    void gapsBetweenBoxesStayWhite();
    void picturesAreDrawnFromVectors();
    void iconIsDrawnForEveryScale();

private:
    // A widget's rectangle in the window, in the window's own (logical) pixels.
    [[nodiscard]] QRect inWindow(const QWidget *widget) const
    {
        return QRect(widget->mapTo(m_form.get(), QPoint(0, 0)), widget->size());
    }

    QTemporaryDir m_dir;
    QImage m_one, m_two;
    std::unique_ptr<GameWindow> m_form; // for the places of the controls, which do not depend on the scale
};

void ScaleTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_one = grabAtScale(m_dir.path(), 1);
    m_two = grabAtScale(m_dir.path(), 2);
    QVERIFY(!m_one.isNull());
    QVERIFY(!m_two.isNull());
    m_form = std::make_unique<GameWindow>();
}

void ScaleTest::windowIsTwiceTheSize()
{
    QCOMPARE(m_one.size(), QSize(615, 560));
    QCOMPARE(m_two.size(), QSize(1230, 1120));
}

void ScaleTest::landmarksKeepTheirProportions_data()
{
    // A scan line through a landmark: along which axis, where across it (pixels from the
    // landmark's top or left edge), and how far each colour boundary may stray at scale 2
    // from twice its place at scale 1 (0 where every edge is the game's own, on whole pixels).
    QTest::addColumn<QString>("landmark");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("board across the top row of cells") << "board" << int(Qt::Horizontal) << 6 << 0;
    QTest::newRow("board across the bottom row of cells") << "board" << int(Qt::Horizontal) << 440 << 0;
    QTest::newRow("board down the first column") << "board" << int(Qt::Vertical) << 6 << 0;
    QTest::newRow("board down the last column") << "board" << int(Qt::Vertical) << 445 << 0;
    QTest::newRow("keypad across its top row") << "keypad" << int(Qt::Horizontal) << 4 << 1;
    QTest::newRow("keypad down its left column") << "keypad" << int(Qt::Vertical) << 4 << 1;
    QTest::newRow("new-game and check buttons") << "buttons" << int(Qt::Horizontal) << 3 << 1;
    QTest::newRow("info button") << "info" << int(Qt::Horizontal) << 3 << 1;
}

void ScaleTest::landmarksKeepTheirProportions()
{
    QFETCH(QString, landmark);
    QFETCH(int, orientation);
    QFETCH(int, offset);
    QFETCH(int, tolerance);

    QRect area;
    if (landmark == u"board")
        area = inWindow(m_form->boardArea);
    else if (landmark == u"keypad")
        area = inWindow(m_form->keypad[0]) | inWindow(m_form->keypad[8]);
    else if (landmark == u"buttons")
        area = inWindow(m_form->newGameButton) | inWindow(m_form->checkButton);
    else
        area = inWindow(m_form->infoButton);
    area.adjust(-3, -3, 3, 3); // with a margin of the window's background around it

    const auto along = Qt::Orientation(orientation);
    const bool horizontal = along == Qt::Horizontal;
    const int at = (horizontal ? area.top() : area.left()) + 3 + offset;
    const int from = horizontal ? area.left() : area.top();
    const int to = horizontal ? area.right() + 1 : area.bottom() + 1;

    const std::vector<int> one = boundaries(m_one, along, at, from, to);
    const std::vector<int> two = boundaries(m_two, along, 2 * at, 2 * from, 2 * to);
    QVERIFY(one.size() >= 4);

    // Every boundary at scale 1 has its twin at twice the place, and there is no other.
    std::vector<int> expected;
    for (int p : one)
        expected.push_back(2 * p);
    const auto near = [tolerance](const std::vector<int> &in, int p) {
        return std::any_of(in.begin(), in.end(), [&](int q) { return std::abs(q - p) <= tolerance; });
    };
    std::vector<int> missing, extra;
    for (int p : expected) {
        if (!near(two, p))
            missing.push_back(p);
    }
    for (int p : two) {
        if (!near(expected, p))
            extra.push_back(p);
    }
    QVERIFY2(missing.empty() && extra.empty(),
             qPrintable(QStringLiteral("expected %1\n   found %2").arg(describe(expected), describe(two))));
}

void ScaleTest::digitsFitTheirCells()
{
    int digits = 0;
    for (int index = 0; index < board::CellCount; ++index) {
        // Inside the cell's border line.
        const QRect cell = inWindow(m_form->cell(index));
        const QRect inner1 = cell.adjusted(2, 2, -2, -2);
        const QRect inner2 = scaled(cell, 2).adjusted(4, 4, -4, -4);
        const QRect one = darkBounds(m_one, inner1);
        const QRect two = darkBounds(m_two, inner2);
        QCOMPARE(two.isEmpty(), one.isEmpty());
        if (one.isEmpty())
            continue;
        ++digits;
        const QString where = QStringLiteral("cell %1: %2,%3 %4x%5 in %6,%7 %8x%9")
                                  .arg(index).arg(two.x()).arg(two.y()).arg(two.width()).arg(two.height())
                                  .arg(inner2.x()).arg(inner2.y()).arg(inner2.width()).arg(inner2.height());
        // Whole, with room to spare on every side, and twice as large about the same centre.
        QVERIFY2(inner2.adjusted(2, 2, -2, -2).contains(two), qPrintable(where));
        QVERIFY2(std::abs(two.height() - 2 * one.height()) <= 3, qPrintable(where));
        QVERIFY2(std::abs(two.width() - 2 * one.width()) <= 3, qPrintable(where));
        const QPointF centre1 = QRectF(one).center() * 2, centre2 = QRectF(two).center();
        QVERIFY2(std::abs(centre1.x() - centre2.x()) <= 2.5 && std::abs(centre1.y() - centre2.y()) <= 2.5,
                 qPrintable(where));
        // A digit fills a good part of its cell's height.
        QVERIFY2(two.height() * 3 >= inner2.height(), qPrintable(where));
    }
    QVERIFY(digits >= 45); // the deal at level 2 leaves 63 givens
}

void ScaleTest::gapsBetweenBoxesStayWhite()
{
    const QRgb white = qRgb(255, 255, 255);
    const QRect first = inWindow(m_form->cell(0)), last = inWindow(m_form->cell(80));
    for (int stack = 1; stack < 3; ++stack) {
        // The columns between stacks, over the whole height of the cells.
        const int left = inWindow(m_form->cell(3 * stack - 1)).right() + 1;
        const int right = inWindow(m_form->cell(3 * stack)).left(); // exclusive
        QVERIFY(right - left >= 4);
        for (int scale : {1, 2}) {
            const QImage &image = scale == 1 ? m_one : m_two;
            for (int y = scale * first.top(); y < scale * (last.bottom() + 1); ++y) {
                for (int x = scale * left; x < scale * right; ++x) {
                    if (image.pixel(x, y) != white)
                        QFAIL(qPrintable(QStringLiteral("scale %1: not white at %2,%3").arg(scale).arg(x).arg(y)));
                }
            }
        }
    }
    for (int band = 1; band < 3; ++band) {
        const int top = inWindow(m_form->cell(9 * (3 * band - 1))).bottom() + 1;
        const int bottom = inWindow(m_form->cell(27 * band)).top();
        QVERIFY(bottom - top >= 4);
        for (int scale : {1, 2}) {
            const QImage &image = scale == 1 ? m_one : m_two;
            for (int y = scale * top; y < scale * bottom; ++y) {
                for (int x = scale * first.left(); x < scale * (last.right() + 1); ++x) {
                    if (image.pixel(x, y) != white)
                        QFAIL(qPrintable(QStringLiteral("scale %1: not white at %2,%3").arg(scale).arg(x).arg(y)));
                }
            }
        }
    }
}

void ScaleTest::picturesAreDrawnFromVectors()
{
    // A picture blown up from a bitmap changes colour only between pixel pairs (or, smoothed,
    // hardly sharply at all); one drawn from its vector source changes sharply anywhere.
    const std::pair<QWidget *, const char *> buttons[] = {
        {m_form->newGameButton, "newGameButton"}, {m_form->checkButton, "checkButton"}, {m_form->infoButton, "infoButton"}};
    for (const auto &[button, name] : buttons) {
        const QRect area = inWindow(button).adjusted(3, 3, -3, -3);
        int sharpOne = 0, sharpTwoEven = 0, sharpTwoOdd = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left() + 1; x <= area.right(); ++x)
                sharpOne += std::abs(lightness(m_one.pixel(x, y)) - lightness(m_one.pixel(x - 1, y))) > 100;
        }
        const QRect area2 = scaled(area, 2);
        for (int y = area2.top(); y <= area2.bottom(); ++y) {
            for (int x = area2.left() + 1; x <= area2.right(); ++x) {
                if (std::abs(lightness(m_two.pixel(x, y)) - lightness(m_two.pixel(x - 1, y))) > 100)
                    ++(x % 2 ? sharpTwoOdd : sharpTwoEven);
            }
        }
        const QString counts = QStringLiteral("%1: %2 sharp edges at scale 1, %3 + %4 at scale 2")
                                   .arg(QLatin1String(name)).arg(sharpOne).arg(sharpTwoEven).arg(sharpTwoOdd);
        QVERIFY2(sharpOne >= 20, qPrintable(counts));
        QVERIFY2(sharpTwoEven + sharpTwoOdd >= sharpOne * 3 / 2, qPrintable(counts));
        QVERIFY2(sharpTwoOdd * 8 >= sharpTwoEven, qPrintable(counts));
    }
}

void ScaleTest::iconIsDrawnForEveryScale()
{
    // The window icon is drawn from its vector picture at each size asked of it, so at scale 2
    // a 16-pixel icon is the 32-pixel picture, not the 16-pixel one blown up. It offers the
    // window system the small sizes a window's icon is shown at.
    const QIcon icon = m_form->windowIcon();
    const QList<QSize> sizes = icon.availableSizes();
    for (int size : {16, 24, 32, 48, 64})
        QVERIFY2(sizes.contains(QSize(size, size)), qPrintable(QString::number(size)));
    QCOMPARE(icon.pixmap(QSize(256, 256), 1.0).size(), QSize(256, 256));
    for (int size : {16, 24, 32, 64, 128}) {
        QImage twice = icon.pixmap(QSize(size, size), 2.0).toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(twice.size(), QSize(2 * size, 2 * size));
        twice.setDevicePixelRatio(1.0);
        QCOMPARE(twice, icon.pixmap(QSize(2 * size, 2 * size), 1.0).toImage().convertToFormat(QImage::Format_ARGB32));
    }
}

QTEST_MAIN(ScaleTest)
#include "tst_scale.moc"
