/*
 * Defines the import's logging category, which shows only warnings and above unless logging rules
 * enable more.
 */
#include "import/ImportLog.h"

Q_LOGGING_CATEGORY(lcImport, "almanook.import", QtWarningMsg)
