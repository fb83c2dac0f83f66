#pragma once

#include <QString>

// Text in the letters Windows-1252 has, the data file's character set: a name written in another script, or with
// letters the code page lacks, in the nearest letters it has ("Łukasz" as "Lukasz", "Σοφία" as "Sophía"), by ICU's
// transliterations. Letters the code page has stay as they are.
namespace NearestLetters {

// Each run of characters the code page lacks goes through ICU's Any-Latin (after BGN's rules for Russian); a run
// whose result the code page still cannot hold, or that was Chinese, loses its marks (decomposed, the marks
// dropped), and any character it still lacks goes through Latin-ASCII or, failing that, is dropped. Empty when
// nothing is left.
QString inWindows1252(const QString &text);

} // namespace NearestLetters
