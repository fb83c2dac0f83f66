/*
 * Defines the font log category; messages below warning are off by default.
 */
#include "font/FontLog.h"

Q_LOGGING_CATEGORY(lcFont, "almanook.font", QtWarningMsg)
