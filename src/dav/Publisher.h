#pragma once

#include "dav/DavClient.h"
#include "dav/ServerSettings.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The records published as the events of one calendar on the user's server, and kept as the records are: new events
// put, changed ones put over the server's copy, gone ones deleted, and nothing else on the server touched. Only
// resources whose whole UID is of the form this program writes are ever changed or deleted, found by their UID.
namespace Publisher {

struct Result
{
    enum Status { Done = 0, Failed = 1, NotSetUp = 2 };
    Status status = Done;
    QString error; // the failure, naming the server and what to do
    QStringList notes; // events the server refused, foreign resources holding Almanook's UIDs, ...
    int writes = 0; // requests that changed something on the server
    int requests = 0;
};

// How far a publication is: `done` of the `total` writes it found to make, told after each.
using Progress = std::function<void(int done, int total)>;

// Publishes the records of `folder` for `today`. The state of the last publication is read and written here.
Result publish(DavClient &client, const ServerSettings &settings, const QString &folder, QDate today,
               const QString &version, const Progress &progress = {});

// The events of the set-up calendar that are not Almanook's (the user's own, added there), by their resources;
// nothing, with `error`, when the calendar cannot be listed.
std::optional<QStringList> foreignEvents(DavClient &client, const ServerSettings &settings, QString &error);

} // namespace Publisher
