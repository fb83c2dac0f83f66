/*
 * Defines the store's logging category, which by default shows only warnings and worse.
 */
#include "store/StoreLog.h"

Q_LOGGING_CATEGORY(lcStore, "almanook.store", QtWarningMsg)
