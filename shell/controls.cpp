// The window's controls over Qt widgets.
#include "shell/controls.h"

#include "shell/accessiblecontrols.h"

#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QIconEngine>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>

#include <limits>
#include <memory>

namespace rt {
namespace {

// The payload of a text box being dragged; the box itself travels as the drag's source.
const QString kTextBoxMime = QStringLiteral("application/x-novenix-textbox");

constexpr double kTwipsPerPixel = 15.0;

int shiftStateOf(Qt::KeyboardModifiers modifiers)
{
    return (modifiers & Qt::ShiftModifier ? 1 : 0) | (modifiers & Qt::ControlModifier ? 2 : 0)
         | (modifiers & Qt::AltModifier ? 4 : 0);
}

std::optional<MouseButton> mouseButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return MouseButton::Left;
    case Qt::RightButton: return MouseButton::Right;
    case Qt::MiddleButton: return MouseButton::Middle;
    default: return std::nullopt;
    }
}

// Return and Enter press a focused button at once; Space presses it when let go, as the
// toolkit does. A held key presses it once.
bool pressedByReturn(QAbstractButton &button, QKeyEvent *event)
{
    const bool returnKey = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!returnKey || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    event->accept();
    if (!event->isAutoRepeat())
        button.click();
    return true;
}

TextBox *draggedTextBox(const QDropEvent *event)
{
    if (!event->mimeData() || !event->mimeData()->hasFormat(kTextBoxMime))
        return nullptr;
    return qobject_cast<TextBox *>(event->source());
}

// A command button's edge, two lines deep, raised or pressed, in the colours of a classic
// button. Drawn in whole pixels of the window rather than of the screen, so that it keeps its
// depth at any screen scale.
void drawButtonEdge(QPainter &painter, const QRect &r, const QPalette &palette, bool pressed)
{
    const QColor outerTopLeft = pressed ? palette.shadow().color() : palette.light().color();
    const QColor outerBottomRight = pressed ? palette.light().color() : palette.shadow().color();
    const QColor innerTopLeft = pressed ? palette.dark().color() : palette.button().color();
    const QColor innerBottomRight = pressed ? palette.button().color() : palette.dark().color();
    const int x = r.x(), y = r.y(), w = r.width(), h = r.height();
    painter.fillRect(QRect(x, y, 1, h - 1), outerTopLeft);
    painter.fillRect(QRect(x, y, w - 1, 1), outerTopLeft);
    painter.fillRect(QRect(x, y + h - 1, w, 1), outerBottomRight);
    painter.fillRect(QRect(x + w - 1, y, 1, h), outerBottomRight);
    if (w > 4 && h > 4) {
        painter.fillRect(QRect(x + 1, y + 1, 1, h - 3), innerTopLeft);
        painter.fillRect(QRect(x + 1, y + 1, w - 3, 1), innerTopLeft);
        painter.fillRect(QRect(x + 1, y + h - 2, w - 2, 1), innerBottomRight);
        painter.fillRect(QRect(x + w - 2, y + 1, 1, h - 2), innerBottomRight);
    }
}

class VectorIconEngine : public QIconEngine {
public:
    VectorIconEngine(std::shared_ptr<QSvgRenderer> picture, QList<QSize> sizes)
        : m_picture(std::move(picture))
        , m_sizes(std::move(sizes))
    {
    }

    QIconEngine *clone() const override { return new VectorIconEngine(m_picture, m_sizes); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return m_sizes; }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        QPixmap drawn(size);
        drawn.fill(Qt::transparent);
        QPainter painter(&drawn);
        m_picture->render(&painter);
        return drawn;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        m_picture->render(painter, QRectF(rect));
    }

private:
    std::shared_ptr<QSvgRenderer> m_picture;
    QList<QSize> m_sizes;
};

} // namespace

QIcon vectorIcon(const QString &picture, QList<QSize> sizes)
{
    return QIcon(new VectorIconEngine(std::make_shared<QSvgRenderer>(picture), std::move(sizes)));
}

QColor toQColor(quint32 code)
{
    if (code & 0x80000000u) {
        const QPalette palette = QApplication::palette();
        switch (code & 0xFFu) {
        case 0x05: return palette.color(QPalette::Base);
        case 0x08: return palette.color(QPalette::Text);
        case 0x0F: return palette.color(QPalette::Button);
        default: return palette.color(QPalette::Window);
        }
    }
    return QColor(int(code & 0xFF), int((code >> 8) & 0xFF), int((code >> 16) & 0xFF));
}

int twipsToPixels(int twips)
{
    return qRound(twips / kTwipsPerPixel);
}

QRect twipsRect(int left, int top, int width, int height)
{
    const int x = twipsToPixels(left);
    const int y = twipsToPixels(top);
    return QRect(x, y, twipsToPixels(left + width) - x, twipsToPixels(top + height) - y);
}

void place(QWidget *widget, int left, int top, int width, int height)
{
    Q_ASSERT(widget->parentWidget());
    const QPoint origin = widget->parentWidget()->contentsRect().topLeft();
    widget->setGeometry(twipsRect(left, top, width, height).translated(origin));
}

QFont designFont(Face face, double points, Weight weight, Slant slant)
{
    // Liberation Sans stands in for MS Sans Serif and DejaVu Sans for Verdana: both are narrow
    // enough for the design's boxes and have every letter of Hungarian.
    QFont font(face == Face::Verdana ? QStringLiteral("DejaVu Sans") : QStringLiteral("Liberation Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(qRound(points * 96.0 / 72.0));
    font.setBold(weight == Weight::Bold);
    font.setItalic(slant == Slant::Italic);
    return font;
}

int keyCodeOf(int qtKey)
{
    if ((qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) || (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z))
        return qtKey; // Qt uses the ASCII codes here, as the game does
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return KeyCodeCtrl;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return 0;
    }
}

// TextBox

TextBox::TextBox(QWidget *parent, Appearance appearance)
    : QLineEdit(parent)
    , m_appearance(appearance)
{
    installAccessibleControls();
    setMaxLength(std::numeric_limits<int>::max());
    // Drops are taken from dragged text boxes only (see dragEnterEvent), never plain text.
    setAcceptDrops(true);
    if (m_appearance == Appearance::Flat) {
        setFrame(false);
        setTextMargins(1, 1, 1, 1);
    }
    connect(this, &QLineEdit::textChanged, this, &TextBox::change);
    // The box's own background, the code it starts with, is the one its inherited palette
    // already draws; a palette of its own is made at the first other colour.
}

void TextBox::setBackColor(quint32 code)
{
    if (code == m_backColor)
        return;
    m_backColor = code;
    applyBackColor();
    emit backColorChanged();
}

void TextBox::setLocked(bool locked)
{
    if (locked == isReadOnly())
        return;
    // The line edit tells assistive technology that it turned read-only or back; that the box
    // is no longer editable, or is again, is told here.
    setReadOnly(locked);
    if (QAccessible::isActive()) {
        QAccessible::State changed;
        changed.editable = true;
        QAccessibleStateChangeEvent event(this, changed);
        QAccessible::updateAccessibility(&event);
    }
}

QRect TextBox::characterRect(int position) const
{
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect area =
        style()->subElementRect(QStyle::SE_LineEditContents, &option, this).marginsRemoved(textMargins());
    const QFontMetrics metrics(font());
    const QString shown = text();
    const int width = metrics.horizontalAdvance(shown);
    const Qt::Alignment horizontal =
        QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask;
    int left = area.left();
    if (horizontal & Qt::AlignHCenter)
        left += (area.width() - width) / 2;
    else if (horizontal & Qt::AlignRight)
        left += area.width() - width;
    const qsizetype at = std::clamp<qsizetype>(position, 0, shown.size());
    left += metrics.horizontalAdvance(shown.left(at));
    const int top = area.top() + (area.height() - metrics.height()) / 2;
    return QRect(left, top, metrics.horizontalAdvance(shown.mid(at, 1)), metrics.height());
}

void TextBox::applyBackColor()
{
    QPalette colours = palette();
    colours.setColor(QPalette::Base, toQColor(m_backColor));
    setPalette(colours);
}

void TextBox::paintEvent(QPaintEvent *event)
{
    if (m_appearance == Appearance::Sunken) {
        QLineEdit::paintEvent(event);
        return;
    }
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Base));
    }
    QLineEdit::paintEvent(event);
    // One pixel just inside the edge, as wide on every side at any screen scale.
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), 1));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

void TextBox::mousePressEvent(QMouseEvent *event)
{
    // An armed box is dragged by a left press; a press of any button raises nothing else.
    if (m_dragMode == DragMode::Automatic) {
        event->accept();
        if (event->button() == Qt::LeftButton)
            startDrag();
        return;
    }
    if (const auto button = mouseButtonOf(event->button()))
        emit mouseDown(*button, shiftStateOf(event->modifiers()), qRound(event->position().x()),
                       qRound(event->position().y()));
    m_leftPressed = event->button() == Qt::LeftButton;
    QLineEdit::mousePressEvent(event);
}

void TextBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The game gives double clicks no meaning: the second press of one is a press like any other.
    mousePressEvent(event);
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    const bool clicked = m_leftPressed && event->button() == Qt::LeftButton
                      && rect().contains(event->position().toPoint());
    if (event->button() == Qt::LeftButton)
        m_leftPressed = false;
    QLineEdit::mouseReleaseEvent(event);
    if (clicked)
        emit click();
}

void TextBox::keyPressEvent(QKeyEvent *event)
{
    emit keyDown(keyCodeOf(event->key()), shiftStateOf(event->modifiers()));
    QLineEdit::keyPressEvent(event);
}

void TextBox::keyReleaseEvent(QKeyEvent *event)
{
    // A held key repeats its key down only.
    if (!event->isAutoRepeat())
        emit keyUp(keyCodeOf(event->key()), shiftStateOf(event->modifiers()));
    QLineEdit::keyReleaseEvent(event);
}

void TextBox::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // Key releases reach only the focused box, so an armed box that loses the focus would stay
    // armed for good: it is told of the release now.
    if (m_dragMode == DragMode::Automatic)
        emit keyUp(KeyCodeCtrl, shiftStateOf(QGuiApplication::keyboardModifiers()));
}

void TextBox::inputMethodEvent(QInputMethodEvent *event)
{
    // A line edit takes an input method's text even when read-only; a locked box takes none.
    if (isLocked()) {
        event->ignore();
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void TextBox::startDrag()
{
    m_leftPressed = false;
    auto *drag = new QDrag(this);
    auto *payload = new QMimeData;
    payload->setData(kTextBoxMime, QByteArray());
    drag->setMimeData(payload);
    const bool ctrlHeld = QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier);
    drag->exec(Qt::MoveAction);
    // The drag's own event loop swallows the key events meant for this box. A Ctrl held at the
    // press and let go during the drag is reported now, as the key up the box missed.
    const Qt::KeyboardModifiers now = QGuiApplication::keyboardModifiers();
    if (ctrlHeld && !now.testFlag(Qt::ControlModifier))
        emit keyUp(keyCodeOf(Qt::Key_Control), shiftStateOf(now));
}

void TextBox::dragEnterEvent(QDragEnterEvent *event)
{
    TextBox *source = draggedTextBox(event);
    if (!source) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    m_dragHover = source;
    const QPoint at = event->position().toPoint();
    emit dragOver(source, at.x(), at.y(), 0);
}

void TextBox::dragMoveEvent(QDragMoveEvent *event)
{
    TextBox *source = draggedTextBox(event);
    if (!source) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPoint at = event->position().toPoint();
    emit dragOver(source, at.x(), at.y(), 2);
}

void TextBox::dragLeaveEvent(QDragLeaveEvent *event)
{
    event->accept();
    if (TextBox *source = std::exchange(m_dragHover, nullptr))
        emit dragOver(source, 0, 0, 1);
}

void TextBox::dropEvent(QDropEvent *event)
{
    m_dragHover = nullptr;
    TextBox *source = draggedTextBox(event);
    if (!source) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    const QPoint at = event->position().toPoint();
    emit dragDrop(source, at.x(), at.y());
}

// CommandButton

CommandButton::CommandButton(QWidget *parent, const QString &caption)
    : QPushButton(caption, parent)
{
    installAccessibleControls();
}

void CommandButton::keyPressEvent(QKeyEvent *event)
{
    if (!pressedByReturn(*this, event))
        QPushButton::keyPressEvent(event);
}

// HiddenButton

HiddenButton::HiddenButton(QObject *parent, const QString &caption)
    : QObject(parent)
    , m_caption(caption)
{
}

// PictureButton

PictureButton::PictureButton(QWidget *parent, quint32 faceColour, const QString &picture, QSize pictureSize)
    : QAbstractButton(parent)
    , m_faceColour(faceColour)
    , m_picture(picture)
    , m_pictureSize(pictureSize)
{
    installAccessibleControls();
    setFocusPolicy(Qt::StrongFocus);
}

QSize PictureButton::sizeHint() const
{
    return m_pictureSize + QSize(8, 8);
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), toQColor(m_faceColour));
    drawButtonEdge(painter, rect(), palette(), isDown());

    const QPoint pressedShift = isDown() ? QPoint(1, 1) : QPoint();
    QRect pictureRect(QPoint(), m_pictureSize);
    pictureRect.moveCenter(rect().center() + pressedShift);
    painter.save();
    painter.setClipRect(rect().adjusted(2, 2, -2, -2));
    m_picture.render(&painter, QRectF(pictureRect));
    painter.restore();

    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        focus.rect = rect().adjusted(4, 4, -4, -4);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void PictureButton::keyPressEvent(QKeyEvent *event)
{
    if (!pressedByReturn(*this, event))
        QAbstractButton::keyPressEvent(event);
}

// PictureBox

PictureBox::PictureBox(QWidget *parent, quint32 background)
    : QFrame(parent)
{
    installAccessibleControls();
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(2);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, toQColor(background));
    setPalette(colours);
}

// Timer

Timer::Timer(QObject *parent, int intervalMilliseconds)
    : QObject(parent)
{
    m_timer.setInterval(intervalMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &Timer::timer);
}

void Timer::setEnabled(bool enabled)
{
    if (!enabled)
        m_timer.stop();
    else if (!m_timer.isActive())
        m_timer.start();
}

} // namespace rt
