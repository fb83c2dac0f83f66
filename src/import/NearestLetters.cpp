#include "import/NearestLetters.h"

#include "import/ImportLog.h"
#include "store/Windows1252.h"

#include <unicode/translit.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace {

icu::UnicodeString toIcu(QStringView text)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()));
}

QString fromIcu(const icu::UnicodeString &text)
{
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

bool fits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return Windows1252::canEncode(c); });
}

// ICU's transliteration `id`, made once a thread (making one reads its rules; using one from two threads at once is
// not safe); none, logged, where ICU lacks it.
std::unique_ptr<icu::Transliterator> made(const char *id)
{
    UErrorCode error = U_ZERO_ERROR;
    std::unique_ptr<icu::Transliterator> rules(icu::Transliterator::createInstance(id, UTRANS_FORWARD, error));
    if (U_FAILURE(error)) {
        qCWarning(lcImport) << "ICU has no transliteration" << id << ":" << u_errorName(error);
        return nullptr;
    }
    return rules;
}

// Russian names as people write them in Latin letters (BGN's rules: "Юлия" as "Yuliya", not ISO 9's "Ûliâ"), then
// every script, what BGN left of Cyrillic included, by ICU's general rules.
const icu::Transliterator *anyLatin()
{
    thread_local const std::unique_ptr<icu::Transliterator> rules = made("Russian-Latin/BGN; Any-Latin");
    return rules.get();
}

const icu::Transliterator *latinAscii()
{
    thread_local const std::unique_ptr<icu::Transliterator> rules = made("Latin-ASCII");
    return rules.get();
}

QString transliterated(const icu::Transliterator *rules, QStringView text)
{
    if (!rules)
        return text.toString();
    icu::UnicodeString changed = toIcu(text);
    rules->transliterate(changed);
    return fromIcu(changed);
}

// A run the code page lacks, in its nearest letters.
QString nearest(QStringView run)
{
    QString latin = transliterated(anyLatin(), run);
    // Chinese comes as pinyin with tone marks, which names are not written with, and some of which the code page
    // lacks: "wáng wěi" for 王伟 is "wang wei", as "wáng míng" for 王明 is "wang ming".
    const bool chinese = std::any_of(run.begin(), run.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
    if (fits(latin) && !chinese)
        return latin;
    // The whole run without its marks, so that its letters stay alike.
    QString bare;
    for (const QChar c : latin.normalized(QString::NormalizationForm_D)) {
        if (c.category() != QChar::Mark_NonSpacing)
            bare += c;
    }
    bare = bare.normalized(QString::NormalizationForm_C);
    QString out;
    for (qsizetype i = 0; i < bare.size(); ++i) {
        // A letter outside the basic plane comes as two halves, taken together.
        const qsizetype length = bare.at(i).isHighSurrogate() && i + 1 < bare.size() ? 2 : 1;
        const QStringView letter = QStringView(bare).sliced(i, length);
        i += length - 1;
        if (fits(letter)) {
            out += letter;
            continue;
        }
        const QString ascii = transliterated(latinAscii(), letter);
        if (fits(ascii))
            out += ascii;
    }
    return out;
}

} // namespace

QString NearestLetters::inWindows1252(const QString &text)
{
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype end = i;
        while (end < text.size() && Windows1252::canEncode(text.at(end)))
            ++end;
        out += QStringView(text).sliced(i, end - i);
        i = end;
        while (end < text.size() && !Windows1252::canEncode(text.at(end)))
            ++end;
        if (end > i)
            out += nearest(QStringView(text).sliced(i, end - i));
        i = end;
    }
    return out;
}
