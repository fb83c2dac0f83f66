#pragma once

#include "remind/RemindOptions.h"

#include <QDate>
#include <QString>
#include <QTextStream>

// almanook_remind's work with the user's calendar server: setting it up, publishing the records once, and forgetting
// it. Each returns the program's exit status: 0 done, 1 a server, network or file failure, 2 not set up.
namespace CalDavCommands {

int setUp(const RemindOptions &options, const QString &folder, QDate today, QTextStream &out, QTextStream &err);
int publish(const QString &folder, QDate today, QTextStream &err);
int forget(const RemindOptions &options, const QString &folder, QTextStream &out, QTextStream &err);

} // namespace CalDavCommands
