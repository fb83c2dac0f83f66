/*
 * Declares the listings log category, which by default shows warnings and more severe messages
 * only.
 */
#include "listings/ListingsLog.h"

Q_LOGGING_CATEGORY(lcListings, "almanook.listings", QtWarningMsg)
