// Stored colour codes, the colours they are drawn in, and the ink that goes with each.
#include "runtime/colour.h"

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace rt {
namespace {

// The top bit tells the two kinds of code apart, since 0xBBGGRR fills only the low 24 bits.
bool isSystemColour(quint32 code)
{
    return (code & 0x80000000u) != 0;
}

// The palette roles of system colour n: the one it is drawn in, and the one text on it takes.
struct SystemRoles {
    QPalette::ColorRole colour;
    QPalette::ColorRole text;
};

// Only the low byte chooses the roles: 0x8000000F gives 0x0F, the button pair. A number with no
// case of its own takes the window's pair.
SystemRoles systemRoles(quint32 code)
{
    switch (code & 0xFFu) {
    case 0x05: return {QPalette::Base, QPalette::Text};
    case 0x08: return {QPalette::Text, QPalette::Base};
    case 0x0F: return {QPalette::Button, QPalette::ButtonText};
    default: return {QPalette::Window, QPalette::WindowText};
    }
}

// Relative luminance as the contrast measure of the web's accessibility guidelines defines it.
double luminance(const QColor &colour)
{
    // Undoes the sRGB curve, because the weights below apply to linear light.
    const auto linear = [](double channel) {
        return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

constexpr double kSmallTextContrast = 4.5;

} // namespace

QColor toQColor(quint32 code)
{
    if (isSystemColour(code))
        return QApplication::palette().color(systemRoles(code).colour);
    // Red is in the lowest byte, the reverse of the usual RRGGBB: 0x00FF80 gives red 128, green
    // 255, blue 0.
    return QColor(int(code & 0xFF), int((code >> 8) & 0xFF), int((code >> 16) & 0xFF));
}

QColor inkOn(quint32 code)
{
    if (isSystemColour(code))
        return QApplication::palette().color(systemRoles(code).text);
    return toQColor(colour::Black);
}

QColor legibleInkOn(quint32 code, const QColor &ink)
{
    const QColor background = toQColor(code);
    if (contrast(ink, background) >= kSmallTextContrast)
        return ink;
    const QColor paired = inkOn(code);
    if (contrast(paired, background) >= kSmallTextContrast)
        return paired;
    const QColor black(Qt::black), white(Qt::white);
    // No threshold is needed here: the two contrasts multiply to 21, so the larger is at least
    // about 4.58, above the 4.5 asked for.
    return contrast(black, background) >= contrast(white, background) ? black : white;
}

// The other palette roles are kept. System colours are resolved at the time of the call, so a
// later change of the application's palette shows only after another call.
void setColours(QWidget &widget, quint32 code, QPalette::ColorRole background, QPalette::ColorRole foreground)
{
    QPalette colours = widget.palette();
    colours.setColor(background, toQColor(code));
    colours.setColor(foreground, inkOn(code));
    widget.setPalette(colours);
}

void drawFocusRing(QPainter &painter, const QRect &rect, const QColor &ink)
{
    constexpr int kWidth = 2;
    const int x = rect.x(), y = rect.y(), w = rect.width(), h = rect.height();
    painter.fillRect(QRect(x, y, w, kWidth), ink);
    // Measured back from the edge to stay inside the rectangle: with y 0 and h 20 it covers rows
    // 18 and 19.
    painter.fillRect(QRect(x, y + h - kWidth, w, kWidth), ink);
    painter.fillRect(QRect(x, y, kWidth, h), ink);
    painter.fillRect(QRect(x + w - kWidth, y, kWidth, h), ink);
}

} // namespace rt
