#pragma once

#include "dav/Publisher.h"
#include "dav/ServerSettings.h"

#include <QDate>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

// The set-up of a records folder's calendar server: the server found from the address the user typed, the password
// kept in the keyring (or a command of the user's own), the dedicated calendar made or taken, the settings saved and
// a first publication. For a terminal or a window alike: the password comes from a callback, asked only when the
// server asks for it; it runs where it is called, so a window calls it on a thread of its own.
namespace SetUp {

struct Request
{
    QString address; // as typed: a server, its well-known address, a principal or a collection; https when no scheme
    QString user; // empty: the one in the address, else the login name
    std::optional<QString> passwordCommand; // instead of the keyring
    // Asks the user for the password of `user` at `server` (once, when the server first asks); nothing, with the
    // reason, when it cannot be asked.
    std::function<std::optional<QString>(const QString &user, const QString &server, QString &reason)> askPassword;
    QString caFile;
    QString fingerprint; // as normalFingerprint gives it
    bool allowHttp = false;
    std::optional<QString> calendar; // an existing calendar to publish to instead of the dedicated one
    const std::atomic_bool *cancel = nullptr; // set: the set-up stops at its next step (a window that closes)
};

struct Result
{
    Publisher::Result::Status status = Publisher::Result::Done;
    QString error; // why it was not set up, or why the first publication failed
    QString untrustedFingerprint; // the server's certificate is not trusted: its fingerprint, to be asked about
    bool wrongPassword = false; // the server refused the user and password
    bool plainHttp = false; // refused: plain http to another machine, not allowed
    QString keyringError; // the keyring could not keep the password: why
    bool setUp = false; // the settings are saved, whatever the first publication did
    ServerSettings settings;
    Publisher::Result published; // the first publication, once set up
};

Result run(const Request &request, const QString &folder, QDate today, const QString &version,
           const Publisher::Progress &progress = {});

} // namespace SetUp
