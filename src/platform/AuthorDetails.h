#pragma once

#include <QString>

// The author's details, shown by the splash and the About window. One place, so they change together.
namespace AuthorDetails {
inline const QString AuthorLine = QStringLiteral("Programmed by the Almanook developers");
inline const QString RightsNotice = QStringLiteral("Almanook is free: copy it and give it away as you like.");
inline const QString Contact = QStringLiteral("almanook@example.org\nAlmanook, 1 Calendar Lane, Springfield");
inline const QString WebAddress = QStringLiteral("https://almanook.example.org/");
} // namespace AuthorDetails
