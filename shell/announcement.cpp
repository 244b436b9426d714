// Announcements: an announcement event where the toolkit has one (Qt 6.8 on), before that a
// notification of assistive technology's own that shows with the sentence.
#include "shell/announcement.h"

#include <QAccessible>
#include <QWidget>

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
#include <QAccessibleObject>
#endif

namespace rt {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
namespace {

// A screen reader speaks a notification as it becomes showing (Orca 43 has no handler for
// AT-SPI's announcement event). This one exists for assistive technology alone: it is no
// widget, so it is never drawn, takes no input and stands in no tab order.
class Notice : public QObject {
public:
    explicit Notice(QWidget *window)
        : QObject(window)
    {
        setObjectName(QStringLiteral("rt-notice"));
    }

    QString sentence;
    bool showing = false;
    QAccessible::Id id = 0;
};

class AccessibleNotice : public QAccessibleObject {
public:
    explicit AccessibleNotice(Notice *notice)
        : QAccessibleObject(notice)
    {
    }

    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(notice()->parent()); }
    QAccessibleInterface *child(int index) const override
    {
        Q_UNUSED(index);
        return nullptr;
    }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        Q_UNUSED(child);
        return -1;
    }
    QString text(QAccessible::Text t) const override { return t == QAccessible::Name ? notice()->sentence : QString(); }
    QAccessible::Role role() const override { return QAccessible::Notification; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.invisible = !notice()->showing;
        state.offscreen = !notice()->showing;
        return state;
    }

private:
    [[nodiscard]] Notice *notice() const { return static_cast<Notice *>(object()); }
};

Notice *noticeOf(QWidget *window)
{
    if (auto *notice = static_cast<Notice *>(
            window->findChild<QObject *>(QStringLiteral("rt-notice"), Qt::FindDirectChildrenOnly)))
        return notice;
    auto *notice = new Notice(window);
    notice->id = QAccessible::registerAccessibleInterface(new AccessibleNotice(notice));
    return notice;
}

void tell(Notice *notice, QAccessible::Event type)
{
    QAccessibleEvent event(QAccessible::accessibleInterface(notice->id), type);
    QAccessible::updateAccessibility(&event);
}

} // namespace
#endif

void announce(QWidget *window, const QString &sentence)
{
    if (!QAccessible::isActive())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(window, sentence);
    QAccessible::updateAccessibility(&event);
#else
    // Hidden, renamed (a screen reader keeps the names it has read), shown: each sentence is
    // spoken, also the same one twice in a row.
    Notice *notice = noticeOf(window);
    if (notice->showing) {
        notice->showing = false;
        tell(notice, QAccessible::ObjectHide);
    }
    notice->sentence = sentence;
    tell(notice, QAccessible::NameChanged);
    notice->showing = true;
    tell(notice, QAccessible::ObjectShow);
#endif
}

} // namespace rt
