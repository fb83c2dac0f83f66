#pragma once

#include <QString>

#include <optional>

// Where the password of the user's server comes from: the desktop's keyring (through QtKeychain, service "almanook",
// never its plain-text fallback), or a command of the user's own, run afresh each time. Never a file, a log, an
// argument or the environment.
namespace Secrets {

// The output of `/bin/sh -c COMMAND`, less one trailing newline; nothing, with the reason, when it fails, says
// nothing within 30 seconds, or says more than 64 KiB.
std::optional<QString> fromCommand(const QString &command, QString &reason);

// The keyring's password of `key`; nothing, with the reason, when no keyring answers, it is locked or the entry is
// gone.
std::optional<QString> fromKeyring(const QString &key, QString &reason);
// Empty when stored; otherwise why not.
QString toKeyring(const QString &key, const QString &password);
QString removeFromKeyring(const QString &key);

} // namespace Secrets
