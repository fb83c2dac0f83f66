#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// What `--caldav-setup` found and chose for the records of one folder, kept in
// ${XDG_CONFIG_HOME:-~/.config}/almanook/servers.conf (QSettings' INI form, the file readable by its user alone, in
// a folder of its own alone). One section a records folder, named by the SHA-256 of its canonical path (a path's
// "/" would be taken for nesting), holding the folder itself. Never a password.
struct ServerSettings
{
    QUrl server; // the origin set up: scheme, host and port
    QString user;
    QUrl calendar; // the calendar collection the records are published to
    QUrl addressBook; // the address book found with it, if any
    QString passwordCommand; // empty: the password is in the keyring
    QString caFile; // trusted besides the system's authorities
    QString fingerprint; // SHA-256 of a certificate trusted for this origin, 64 hex digits
    bool allowHttp = false;
    bool dedicated = false; // the calendar is Almanook's own (made or taken by its name), not one the user chose

    bool operator==(const ServerSettings &) const = default;

    // The settings of `folder`, none when it was not set up.
    static std::optional<ServerSettings> load(const QString &folder);
    // Saves them for `folder`; empty, or the message that names the file and the reason.
    QString save(const QString &folder) const;
    static QString forget(const QString &folder);
    static QString filePath();
    // Whether the settings of another records folder give the same user at the same origin a password from the
    // keyring: then the keyring's entry is theirs too.
    bool keyringShared(const QString &folder) const;
    // The keyring's key of a user at an origin: "user@scheme://host:port".
    QString keyringKey() const;
};

// A certificate's fingerprint as the user may type it (colons, either case) as 64 lower-case hex digits; empty when
// it is none.
QString normalFingerprint(const QString &typed);
