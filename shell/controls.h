// The controls of the window, as a thin layer over Qt widgets: places and sizes in twips,
// colours as stored codes, fonts by their design names, and the events the game handles.
#pragma once

#include "shell/colour.h"

#include <QAbstractButton>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTimer>

#include <optional>

namespace rt {

// The colour a code is drawn in.
[[nodiscard]] QColor toQColor(quint32 code);

// 15 twips make one pixel. Left and right edges are rounded each, so that neighbouring
// controls stay aligned; the same for top and bottom.
[[nodiscard]] int twipsToPixels(int twips);
[[nodiscard]] QRect twipsRect(int left, int top, int width, int height);

// Places `widget` at a rectangle in twips, measured from the inner area of its parent.
void place(QWidget *widget, int left, int top, int width, int height);

// The design's two type faces, each replaced by a free font with every Hungarian letter.
enum class Face { MsSansSerif, Verdana };
enum class Weight { Normal, Bold };
enum class Slant { Upright, Italic };

// A font at a design point size, held in pixels at 96 dots per inch so that text keeps its
// size relative to the controls at any screen scale.
[[nodiscard]] QFont designFont(Face face, double points, Weight weight, Slant slant = Slant::Upright);

enum class MouseButton { Left = 1, Right = 2, Middle = 4 };
inline constexpr int KeyCodeCtrl = 17;

// The key code the game sees for a Qt key: 17 for Ctrl, 16 Shift, 18 Alt, the ASCII code
// for digits and capital letters, and the usual codes of the editing keys; 0 for others.
[[nodiscard]] int keyCodeOf(int qtKey);

// A single-line text box with no limit on the length of its text.
//
// change() runs inside every write that changes the text, by code or by the player, and
// never for a write of the text the box already holds; a handler that writes a different
// text is re-entered. A locked box refuses every edit that does not come from code: typing,
// pasting, cutting, input methods and assistive technology alike. Code writes still succeed,
// and mouse and key events still arrive.
//
// Drag mode: an armed (automatic) box is dragged by a mouse press, and that press raises
// neither mouseDown() nor click(). A box that loses the keyboard focus while armed reports
// the key release it will not see, so the game disarms it.
class TextBox : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(quint32 BackColor READ backColor WRITE setBackColor)
    Q_PROPERTY(QString Text READ text WRITE setText)

public:
    enum class DragMode { Manual = 0, Automatic = 1 };
    enum class Appearance { Sunken, Flat };

    explicit TextBox(QWidget *parent, Appearance appearance = Appearance::Sunken);

    // The stored code, exactly as written.
    [[nodiscard]] quint32 backColor() const { return m_backColor; }
    void setBackColor(quint32 code);

    [[nodiscard]] bool isLocked() const { return isReadOnly(); }
    void setLocked(bool locked);

    [[nodiscard]] DragMode dragMode() const { return m_dragMode; }
    void setDragMode(DragMode mode) { m_dragMode = mode; }

    // Where the character at `position` is drawn, in the box's own coordinates.
    [[nodiscard]] QRect characterRect(int position) const;

signals:
    void change();
    // The stored colour code was written with a new value.
    void backColorChanged();
    void click();
    void mouseDown(rt::MouseButton button, int shift, int x, int y);
    void keyDown(int keyCode, int shift);
    void keyUp(int keyCode, int shift);
    // A dragged text box was released over this one.
    void dragDrop(rt::TextBox *source, int x, int y);
    // A dragged text box moves over this one: state 0 enter, 1 leave, 2 over.
    void dragOver(rt::TextBox *source, int x, int y, int state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void applyBackColor();
    void startDrag();

    quint32 m_backColor = colour::WindowBackground;
    DragMode m_dragMode = DragMode::Manual;
    Appearance m_appearance;
    bool m_leftPressed = false;
    TextBox *m_dragHover = nullptr;
};

// A command button with a caption. Space, Return and Enter press it while it has the focus.
class CommandButton : public QPushButton {
    Q_OBJECT

public:
    CommandButton(QWidget *parent, const QString &caption);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// A command button that is never shown: it has a caption and a Click event that only code
// raises. It is no widget, so neither the player nor assistive technology can reach it.
class HiddenButton : public QObject {
    Q_OBJECT

public:
    HiddenButton(QObject *parent, const QString &caption);

    [[nodiscard]] QString text() const { return m_caption; }
    [[nodiscard]] bool isVisible() const { return false; }
    void click() { emit clicked(); }

signals:
    void clicked();

private:
    QString m_caption;
};

// A command button painted all over in its face colour, with a vector picture centred on it
// and no caption; where the picture is wider than the face, its sides are cut off. Space,
// Return and Enter press it while it has the focus.
class PictureButton : public QAbstractButton {
    Q_OBJECT

public:
    PictureButton(QWidget *parent, quint32 faceColour, const QString &picture, QSize pictureSize);

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    quint32 m_faceColour;
    QSvgRenderer m_picture;
    QSize m_pictureSize;
};

// An icon drawn from a vector picture at whatever size is asked of it, when it is asked.
// `sizes` are the sizes it offers a window system, which draws each of them once.
[[nodiscard]] QIcon vectorIcon(const QString &picture, QList<QSize> sizes);

// A picture box: a plain area with a sunken border, a background colour and child controls.
class PictureBox : public QFrame {
    Q_OBJECT

public:
    PictureBox(QWidget *parent, quint32 background);
};

// A timer raising timer() once per interval while it is enabled.
class Timer : public QObject {
    Q_OBJECT

public:
    Timer(QObject *parent, int intervalMilliseconds);

    [[nodiscard]] bool isEnabled() const { return m_timer.isActive(); }
    // Enabling a running timer leaves its interval running.
    void setEnabled(bool enabled);
    [[nodiscard]] int interval() const { return m_timer.interval(); }

signals:
    void timer();

private:
    QTimer m_timer;
};

} // namespace rt
