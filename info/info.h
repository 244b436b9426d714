// The info panel's donation link.
#pragma once

#include <QUrl>

namespace info {

// The host of the donation page.
inline constexpr char DonationHost[] = "novenix.example.org";

// The donation page, always over https.
[[nodiscard]] QUrl donationUrl();

} // namespace info
