/*
 * Defines the remind log category; messages below warning are off by default.
 */
#include "duerule/RemindLog.h"

Q_LOGGING_CATEGORY(lcRemind, "almanook.remind", QtWarningMsg)
