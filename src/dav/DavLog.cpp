/*
 * Defines the dav logging category; by default only warnings and worse show.
 */
#include "dav/DavLog.h"

Q_LOGGING_CATEGORY(lcDav, "almanook.dav", QtWarningMsg)
