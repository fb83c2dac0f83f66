#pragma once

#include <QString>

// A lock file in the user's own runtime folder for a program folder: `prefix` followed by a key of the folder with
// its links resolved, so that two installations have two locks and two names of one folder share one.
QString userLockPath(const QString &folder, const QString &prefix);
