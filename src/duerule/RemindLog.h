#pragma once

#include <QLoggingCategory>

// What goes wrong in remind/ without being shown to the user. Silent by default: the category's default level is
// warning and it logs only at info, so QT_LOGGING_RULES="almanook.remind.info=true" shows it.
Q_DECLARE_LOGGING_CATEGORY(lcRemind)
