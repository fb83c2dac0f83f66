#include "platform/AutoSizeLabel.h"

#include "../support/QtPrinters.h"
#include "platform/Twips.h"

#include <QFontMetrics>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The label's place on the design, in twips.
constexpr double Left = 1200, Top = 1200, Width = 2175, Height = 300;

struct Side
{
    const char *what;
    Qt::Alignment alignment;
};

const Side sides[] = {
    {"left-aligned", Qt::AlignLeft},
    {"right-aligned", Qt::AlignRight},
    {"centred", Qt::AlignHCenter},
};

// Exactly the caption's size, at the design's top, with the aligned edge (or the centre) where the design put it.
void expectFitsAt(const AutoSizeLabel &label, Qt::Alignment alignment, const char *what)
{
    SCOPED_TRACE(testing::Message() << what << ", caption \"" << label.text().toStdString() << "\", "
                                    << label.font().pointSize() << " pt");
    const QScreen *screen = label.screen();
    EXPECT_EQ(label.size(), label.sizeHint());
    const QMargins margins = label.contentsMargins();
    const int needed = QFontMetrics(label.font()).horizontalAdvance(label.text()) + margins.left() + margins.right()
        + 2 * label.margin();
    EXPECT_GE(label.width(), needed);
    EXPECT_GE(label.height(), QFontMetrics(label.font()).height());
    EXPECT_EQ(label.y(), Twips::toPixels(Top, screen));
    const int left = Twips::toPixels(Left, screen);
    const int right = left + Twips::toPixels(Width, screen);
    if (alignment & Qt::AlignRight)
        EXPECT_EQ(label.x() + label.width(), right);
    else if (alignment & Qt::AlignHCenter)
        EXPECT_LE(std::abs((2 * label.x() + label.width()) - (left + right)), 1);
    else
        EXPECT_EQ(label.x(), left);
}

TEST(AutoSizeLabel, FitsItsCaptionAndKeepsItsAlignedEdgeAsTheCaptionAndTheFontChange)
{
    const QString shorter = QStringLiteral("Day");
    const QString longer = QStringLiteral("Double-click the entry you want to change, or Cancel");
    for (const Side &side : sides) {
        QWidget window;
        window.setFont(QFont(window.font().family(), 12));
        auto *label = new AutoSizeLabel(QStringLiteral("Enter Numeric date: "), &window, Left, Top, Width, Height,
                                        side.alignment | Qt::AlignTop);
        window.resize(800, 400);
        window.show();
        expectFitsAt(*label, side.alignment, side.what);
        const QSize first = label->size();

        label->setText(longer);
        expectFitsAt(*label, side.alignment, side.what);
        EXPECT_GT(label->width(), first.width()) << side.what;
        label->setText(shorter);
        expectFitsAt(*label, side.alignment, side.what);
        EXPECT_LT(label->width(), first.width()) << side.what;

        // A font given to the window reaches the label; one given to the label itself, too.
        label->setText(longer);
        const QSize atTwelve = label->size();
        window.setFont(QFont(window.font().family(), 20));
        expectFitsAt(*label, side.alignment, side.what);
        EXPECT_GT(label->width(), atTwelve.width()) << side.what;
        EXPECT_GT(label->height(), atTwelve.height()) << side.what;
        label->setFont(QFont(window.font().family(), 8));
        expectFitsAt(*label, side.alignment, side.what);
        EXPECT_LT(label->width(), atTwelve.width()) << side.what;
        EXPECT_LT(label->height(), atTwelve.height()) << side.what;
    }
}

// Measuring a caption loads its font. A label of a window made hidden (the edit picker, at start-up) keeps its
// place on the design through changes of caption and font until it is first shown, and fits its caption then;
// from then on it fits at each change, hidden or not.
TEST(AutoSizeLabel, IsMeasuredWhenFirstShown)
{
    QWidget window;
    window.setFont(QFont(window.font().family(), 12));
    auto *label = new AutoSizeLabel(QStringLiteral("Enter Numeric date: "), &window, Left, Top, Width, Height,
                                    Qt::AlignRight | Qt::AlignTop);
    const QRect design = Twips::toPixels(Left, Top, Width, Height, label->screen());
    EXPECT_EQ(label->geometry(), design);
    label->setText(QStringLiteral("Day"));
    window.setFont(QFont(window.font().family(), 20));
    EXPECT_EQ(label->geometry(), design) << "measured before it was shown";

    window.resize(800, 400);
    window.show();
    expectFitsAt(*label, Qt::AlignRight, "shown");
    EXPECT_NE(label->geometry(), design);

    window.hide();
    label->setText(QStringLiteral("Double-click the entry you want to change, or Cancel"));
    expectFitsAt(*label, Qt::AlignRight, "hidden again");
}

} // namespace
