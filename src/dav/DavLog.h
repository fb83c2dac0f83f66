#pragma once

#include <QLoggingCategory>

// What the calendar and address book servers' code does without showing it to the user. Silent by default:
// QT_LOGGING_RULES="almanook.dav.info=true" shows it. Never a password, nor a header that holds one.
Q_DECLARE_LOGGING_CATEGORY(lcDav)
