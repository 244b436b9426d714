// Announcements, told by a notification of assistive technology's own: an announcement event
// from it where the toolkit has one (Qt 6.8 on), before that the notification showing with
// the sentence.
#include "accessibility/announcement.h"

#include <QAccessible>
#include <QAccessibleObject>
#include <QWidget>

namespace rt {
namespace {

// The sentences' source. It exists for assistive technology alone: it is no widget, so it is
// never drawn, takes no input and stands in no tab order. A screen reader never drops what a
// notification tells as a repeat: Orca 48 and later drop an announcement of the window's own
// that comes within a tenth of a second of the one before it (a second press of "-" right
// after the first is spoken), but take in every one from a notification. Orca 43 speaks only
// a notification, as it becomes showing.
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

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
void tell(Notice *notice, QAccessible::Event type)
{
    QAccessibleEvent event(QAccessible::accessibleInterface(notice->id), type);
    QAccessible::updateAccessibility(&event);
}
#endif

} // namespace

void announce(QWidget *window, const QString &sentence)
{
    if (!QAccessible::isActive())
        return;
    Notice *notice = noticeOf(window);
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    notice->sentence = sentence;
    QAccessibleAnnouncementEvent event(notice, sentence);
    QAccessible::updateAccessibility(&event);
#else
    // Hidden, renamed (a screen reader keeps the names it has read), shown: each sentence is
    // spoken, also the same one twice in a row.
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
