#pragma once

#include <QString>
#include <QStringView>
#include <QTextStream>

// What the command-line programs need of their standard streams, whatever they were started with.
namespace TerminalOutput {

// `text` with each control character (C0, DEL, C1) and each mark of direction (U+200E, U+200F, U+202A to U+202E,
// U+2066 to U+2069) shown as U+FFFD, so that bytes of a file or an argument cannot move the cursor, retitle or clear
// the terminal, start a line of their own, or turn a line round.
QString visible(QStringView text);

// Gives each of the standard descriptors that was closed at the start a stand-in that fails every read or write
// (/dev/null opened the other way round), so that no file the program opens takes its number: a closed standard
// output must fail as output, not write into a data file.
void holdStandardDescriptors();

// Empty when everything written to `stream` so far reached its device (flushed here); otherwise the device's
// reason, for a message on standard error.
QString writeError(QTextStream &stream);

} // namespace TerminalOutput
