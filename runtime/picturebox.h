// The picture box.
#pragma once

#include <QFrame>

namespace rt {

// A picture box: a plain area with a sunken border, a background colour and child controls.
class PictureBox : public QFrame {
    Q_OBJECT

public:
    PictureBox(QWidget *parent, quint32 background);

protected:
    // While it has the focus, a ring takes the place of its border, in the ink of the window's
    // face, whose shades the border is drawn in.
    void paintEvent(QPaintEvent *event) override;
};

} // namespace rt
