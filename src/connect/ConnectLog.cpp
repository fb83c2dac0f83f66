/*
 * Defines the Connect window's log category; only warnings and worse are on unless a rule enables
 * more.
 */
#include "connect/ConnectLog.h"

Q_LOGGING_CATEGORY(lcConnect, "almanook.connect", QtWarningMsg)
