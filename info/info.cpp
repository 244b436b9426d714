// The info panel and the donation link.
#include "info/info.h"

#include "shell/form1.h"
#include "shell/services.h"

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

void Form1::Command11_Click()
{
    Picture2->setVisible(Picture2->isHidden());
}

// The result of the request is not looked at; the panel stays shown.
void Form1::Command12_Click()
{
    rt::openUrl(info::donationUrl());
}
