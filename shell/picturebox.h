// The picture box.
#pragma once

#include <QFrame>

namespace rt {

// A picture box: a plain area with a sunken border, a background colour and child controls.
class PictureBox : public QFrame {
    Q_OBJECT

public:
    PictureBox(QWidget *parent, quint32 background);
};

} // namespace rt
