// Icons drawn from vector pictures.
#include "runtime/vectoricon.h"

#include <QIconEngine>
#include <QPainter>
#include <QSvgRenderer>

#include <memory>

namespace rt {
namespace {

// Renders the picture anew for each size requested, so no bitmap is ever scaled. Mode and state
// are ignored: a disabled icon looks like an enabled one.
class VectorIconEngine : public QIconEngine {
public:
    VectorIconEngine(std::shared_ptr<QSvgRenderer> picture, QList<QSize> sizes)
        : m_picture(std::move(picture))
        , m_sizes(std::move(sizes))
    {
    }

    // The clone shares the renderer, so the picture is not loaded again.
    QIconEngine *clone() const override { return new VectorIconEngine(m_picture, m_sizes); }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return m_sizes; }

    QPixmap pixmap(const QSize &size, QIcon::Mode, QIcon::State) override
    {
        QPixmap drawn(size);
        // A new pixmap's pixels are uninitialised; whatever the picture leaves uncovered must be
        // cleared first.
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
    // The QIcon takes ownership of the engine and deletes it.
    return QIcon(new VectorIconEngine(std::make_shared<QSvgRenderer>(picture), std::move(sizes)));
}

} // namespace rt
