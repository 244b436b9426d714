// Icons drawn from vector pictures.
#pragma once

#include <QIcon>
#include <QList>
#include <QSize>

namespace rt {

// An icon drawn from a vector picture at whatever size is asked of it, when it is asked.
// `sizes` are the sizes it offers a window system, which draws each of them once.
[[nodiscard]] QIcon vectorIcon(const QString &picture, QList<QSize> sizes);

} // namespace rt
