/*
 * Reads an address book's cards for the import in one pass. It takes the address from the typed
 * option or the saved set-up, builds the client's options, settles on one address book and then
 * reads every card through VCardReader. Each failure ends the pass with a reason in `error`. The
 * set-up's credentials are used only when the address has the same origin as the set-up's server.
 */
#include "import/CardDavSource.h"

#include "dav/AddressBook.h"
#include "dav/DavClient.h"
#include "dav/Discovery.h"
#include "dav/Publication.h"
#include "dav/Secrets.h"
#include "dav/ServerSettings.h"
#include "import/CardRules.h"

#include <QFileInfo>

namespace CardDavSource {

namespace {

// One line per book, its address and its name two blanks apart, for the error that asks the user
// to name one.
QStringList listed(const QList<Discovery::Collection> &books)
{
    QStringList list;
    for (const Discovery::Collection &book : books)
        list.append(QStringLiteral("%1  %2").arg(book.url.toString(), book.name));
    return list;
}

} // namespace

Cards read(const Options &options, const QString &folder)
{
    Cards cards;
    const std::optional<ServerSettings> settings = ServerSettings::load(folder);
    QUrl url;
    if (!options.url.isEmpty()) {
        QString typed = options.url;
        if (!typed.contains(QStringLiteral("://")))
            typed.prepend(QStringLiteral("https://"));
        url = QUrl(typed, QUrl::StrictMode);
        // An address that carries its own user or password is refused, as is one without a host.
        if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
            cards.error = QStringLiteral("%1 is no address of an address book (and a user or password goes in "
                                         "--user and --password-command, not in the address).")
                              .arg(options.url);
            return cards;
        }
    } else if (!settings) {
        cards.error = QStringLiteral("No address book server is set up for these records: give the address book's "
                                     "address, or set the server up with almanook_remind --caldav-setup URL.");
        return cards;
    } else {
        // The set-up's own address book is preferred; without one, the server is searched from its
        // root address.
        url = settings->addressBook.isEmpty() ? settings->server : settings->addressBook;
    }

    // The set-up's password only for the set-up's server; any other server gets the user's command alone.
    const bool setUpServer = settings && DavClient::sameOrigin(url, settings->server);
    DavClient::Options client;
    if (setUpServer) {
        client = Publication::clientOptions(*settings);
    } else {
        // Both are required here, since this server gets none of the set-up's options.
        if (options.user.isEmpty() || !options.passwordCommand) {
            cards.error = QStringLiteral("%1 is not the server set up with almanook_remind --caldav-setup: give "
                                         "--user and --password-command for it.")
                              .arg(DavClient::serverName(url));
            return cards;
        }
        client.origin = DavClient::originOf(url);
    }
    // The options given override the set-up's user, password, CA file and fingerprint; allowHttp
    // can only be turned on by them, never off.
    if (!options.user.isEmpty())
        client.user = options.user;
    if (options.passwordCommand) {
        const QString command = *options.passwordCommand;
        client.password = [command](QString &reason) { return Secrets::fromCommand(command, reason); };
    }
    if (!options.caFile.isEmpty())
        client.caFile = QFileInfo(options.caFile).absoluteFilePath();
    if (!options.fingerprint.isEmpty())
        client.fingerprint = options.fingerprint;
    client.allowHttp = client.allowHttp || options.allowHttp;
    client.cancel = options.cancel;
    DavClient dav(client);

    // An address book as given; otherwise the address books found from there, when it is only one.
    QString error;
    if (!AddressBook::isAddressBook(dav, url, error)) {
        // A non-empty error means the check itself failed. A false result with no error only means
        // the address is not an address book, so discovery is tried from it.
        if (!error.isEmpty()) {
            cards.error = error;
            return cards;
        }
        const Discovery::Found found = Discovery::discover(dav, url, Discovery::For::AddressBooks);
        // A discovery error counts only when no address book was found.
        if (!found.error.isEmpty() && found.addressBooks.isEmpty()) {
            cards.error = found.error;
            return cards;
        }
        if (found.addressBooks.isEmpty()) {
            cards.error
                = QStringLiteral("%1 keeps no address book for %2.").arg(DavClient::serverName(url), client.user);
            return cards;
        }
        if (found.addressBooks.size() > 1) {
            cards.error = QStringLiteral("%1 keeps several address books: name the one to import.")
                              .arg(DavClient::serverName(url));
            cards.books = listed(found.addressBooks);
            return cards;
        }
        url = found.addressBooks.first().url;
    }
    const QList<QByteArray> wanted = CardRules::propertyNames();
    const AddressBook::Read read
        = AddressBook::readCards(dav, url, [&](const QString &resource, const QByteArray &card) {
              // The card came as XML text: its CHARSET parameters no longer tell how to read its bytes.
              cards.resources.emplace_back(resource, VCardReader::read(card, wanted, VCardReader::Bytes::Unicode));
          });
    // A failed read drops the cards already gathered, so no part of the book reaches the import.
    if (!read.error.isEmpty()) {
        cards.resources.clear();
        cards.error = read.error;
    }
    // Set even on failure: the address that was finally read.
    cards.book = url.toString();
    return cards;
}

} // namespace CardDavSource
