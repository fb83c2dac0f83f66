#pragma once

#include "duerule/DueRule.h"

// Where a report goes besides standard output: a desktop notification, or a double in tests.
class Notifier
{
public:
    virtual ~Notifier() = default;
    // False when nobody took it: no desktop session, no notification service, or the service failed. The
    // caller has printed the report already, so false is no error.
    virtual bool notify(const DueRule::Report &report) = 0;
    // Why the last notify that failed did: the service's error, or empty when no service was there to answer.
    virtual QString lastError() const { return {}; }
    // Closes the notification shown last, if any: a new day with nothing to say leaves none of yesterday's.
    virtual void withdraw() { }
};
