// The info panel and the donation link.
#include "info/info.h"

#include "runtime/services.h"
#include "window/gamewindow.h"

namespace info {

QUrl donationUrl()
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QString::fromLatin1(DonationHost));
    url.setPath(QStringLiteral("/donate/donate.htm"));
    return url;
}

} // namespace info

void GameWindow::toggleInfoPanel()
{
    infoPanel->setVisible(infoPanel->isHidden());
}

// The result of the request is not looked at; the panel stays shown.
void GameWindow::openDonationPage()
{
    rt::openUrl(info::donationUrl());
}
