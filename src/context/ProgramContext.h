#pragma once

#include "store/DataFileProtocols.h"
#include "store/Flag.h"
#include "store/RecordStore.h"

#include <QFont>
#include <QList>

class MessageBoxes;
class QWidget;

// What the record windows share with the rest of the running program: the records and their protocols, the
// program-wide flags and counters, the display font, the message boxes, and the one place that turns what a
// protocol reports into messages. The windows know nothing else of the program; the shell owns this and wires
// which window comes next.
class ProgramContext
{
public:
    ProgramContext(const QString &appDir, MessageBoxes &messages);
    virtual ~ProgramContext();

    // The program-wide values; flags and counters are 16-bit, Flag::True or Flag::False, never saved.
    const QString AppDir;
    RecordStore store; // RecordTable, ScratchRecord, SwapRecord, BackupPending
    DataFileProtocols protocols {store};
    MessageBoxes &messages;
    qint16 CancelPending = Flag::False;
    qint16 AgeFocusCount = 0;
    qint16 EditIndex = 0;
    // The font in which the record windows' controls show their text (the windows keep their own font).
    QFont DisplayFont;

    // What a window does once a protocol's outcome has been shown.
    enum class Next {
        GoOn, // the command did its work (a warning may have been shown)
        Refused, // nothing was read or changed; the message said why
        Stale, // the record picked is no longer where it was listed: the list must be chosen from again
        Ended, // the data file was damaged: the recovery ran and the program ends; do nothing more
    };
    // The one place that shows what a protocol reported, with `parent` as the messages' owner.
    virtual Next report(const DataFileProtocols::Outcome &outcome, QWidget *parent) = 0;
};
