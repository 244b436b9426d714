// Command buttons: with a caption, hidden, or with a picture.
#pragma once

#include <QAbstractButton>
#include <QPushButton>
#include <QSvgRenderer>

namespace rt {

// A command button with a caption. Space, Return and Enter press it while it has the focus,
// and a ring in its text colour shows the focus.
class CommandButton : public QPushButton {
    Q_OBJECT

public:
    CommandButton(QWidget *parent, const QString &caption);

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
};

// A command button that is never shown: it has a caption and a clicked() signal that only code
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
// Return and Enter press it while it has the focus, and a ring in the face's ink shows the focus.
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

} // namespace rt
