#pragma once

#include "import/VCardReader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

// The cards of an address book on the user's server as the import's input: the set-up's address book, or one named
// by its address. The set-up's password serves only the set-up's server.
namespace CardDavSource {

struct Options
{
    QString url; // empty: the set-up's address book
    QString user;
    std::optional<QString> passwordCommand;
    QString caFile;
    QString fingerprint; // as normalFingerprint gives it
    bool allowHttp = false;
    const std::atomic_bool *cancel = nullptr; // set: the reading stops (a window that closes)
};

struct Cards
{
    // Each card's resource and what the import reads of it (its photo left out).
    std::vector<std::pair<QString, QList<VCard>>> resources;
    QString book; // the address book read, as the plan names it
    QString error; // empty when read; otherwise why not, for standard error
    QStringList books; // with several address books and none named: a line for each, its address and its name
};

// The cards for the records of `folder`, whose settings say which server was set up.
Cards read(const Options &options, const QString &folder);

} // namespace CardDavSource
