#include "platform/FontSubstitutes.h"
#include "platform/Pictures.h"

#include <QFont>
#include <QFontInfo>
#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

const QStringList Missing {QStringLiteral("MS Sans Serif"), QStringLiteral("Algerian")};

// Each case starts and ends with no stand-ins and the system's font as it was: both are the whole process's.
class FontStandIns : public ::testing::Test
{
protected:
    void SetUp() override { clear(); }
    void TearDown() override
    {
        clear();
        QGuiApplication::setFont(m_system);
    }
    static void clear()
    {
        for (const QString &family : Missing)
            QFont::removeSubstitutions(family);
    }
    // The face the title font is drawn in. Qt keeps what a font loaded as, whatever the stand-ins later: each
    // look-up takes a size of its own.
    static QString titleFace()
    {
        static int size = 30;
        QFont title = Pictures::titleFont();
        title.setPointSize(++size);
        return QFontInfo(title).family();
    }

private:
    const QFont m_system = QGuiApplication::font();
};

} // namespace

// Qt's name for the system's font where no desktop gives one is a generic name that loads as no face: put in front
// of a missing face, the platform's own pick is shown all the same, so it is left out.
TEST_F(FontStandIns, AGenericSystemFontNameStandsInForNoMissingFace)
{
    QGuiApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
    const QString shownWithIt = [] {
        for (const QString &family : Missing)
            QFont::insertSubstitution(family, QStringLiteral("Sans Serif"));
        const QString face = titleFace();
        clear();
        return face;
    }();

    FontSubstitutes::install();
    for (const QString &family : Missing)
        EXPECT_EQ(QFont::substitutes(family), QStringList()) << qPrintable(family);
    EXPECT_EQ(titleFace(), shownWithIt);
}

// A system font that is a face of its own stands in for the faces that are missing, and shows.
TEST_F(FontStandIns, ASystemFaceStandsInForTheMissingFaces)
{
    const QString face = QFontInfo(QFont(QStringLiteral("Sans Serif"), 9)).family();
    ASSERT_NE(face.compare(QStringLiteral("Sans Serif"), Qt::CaseInsensitive), 0);
    QGuiApplication::setFont(QFont(face, 9));

    FontSubstitutes::install();
    for (const QString &family : Missing)
        EXPECT_EQ(QFont::substitutes(family), QStringList {face.toLower()}) << qPrintable(family);
    EXPECT_EQ(titleFace(), face);
}
