#pragma once

#include <QLoggingCategory>

// What goes wrong in the Connect window without being shown: QT_LOGGING_RULES="almanook.connect.info=true".
Q_DECLARE_LOGGING_CATEGORY(lcConnect)
