// The printed listing on Qt's printer, written to a PDF file and read back with pdftotext: what is on each page,
// and where.
#include "support/StoreTestSupport.h"

#include "listings/ListingText.h"
#include "listings/PrintedListing.h"
#include "platform/QtLinePrinter.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocumentFragment>

#include <gtest/gtest.h>

namespace {

constexpr int Year = 2024;

struct PdfLine
{
    double top;
    double bottom;
    double left;
    double right;
    QString text; // its words, one blank between them
};

struct PdfPage
{
    QList<PdfLine> lines;
};

// The words of every page with their boxes, in points from the top of the paper, gathered into lines.
QList<PdfPage> readBack(const QString &pdf)
{
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    EXPECT_TRUE(pdftotext.waitForFinished(60000)) << "pdftotext (poppler-utils) did not run";
    EXPECT_EQ(pdftotext.exitCode(), 0);
    const QString html = QString::fromUtf8(pdftotext.readAllStandardOutput());

    QList<PdfPage> pages;
    static const QRegularExpression element(QStringLiteral(
        R"re(<page |<word xMin="([^"]*)" yMin="([^"]*)" xMax="([^"]*)" yMax="([^"]*)">([^<]*)</word>)re"));
    for (const auto &match : element.globalMatch(html)) {
        if (match.captured(0).startsWith(QLatin1String("<page"))) {
            pages.append(PdfPage {});
            continue;
        }
        const double left = match.captured(1).toDouble(), top = match.captured(2).toDouble();
        const double right = match.captured(3).toDouble(), bottom = match.captured(4).toDouble();
        const QString word = QTextDocumentFragment::fromHtml(match.captured(5)).toPlainText();
        QList<PdfLine> &lines = pages.last().lines;
        if (!lines.isEmpty() && qAbs(lines.last().top - top) < 0.5) {
            lines.last().text += QLatin1Char(' ') + word;
            lines.last().right = right;
        } else {
            lines.append({top, bottom, left, right, word});
        }
    }
    return pages;
}

QStringList textsOf(const QList<PdfLine> &lines)
{
    QStringList texts;
    for (const PdfLine &line : lines)
        texts.append(line.text);
    return texts;
}

ReminderRecord numbered(int i)
{
    const QByteArray name = "Person " + QByteArray::number(i);
    return makeRecord(name.constData(), i % 12 + 1, i % 28 + 1, 1900 + i, i % 2 ? "Birthday" : "Wedding",
                      i % 3 ? -1 : 0, i % 2);
}

// Every line of records from..to as pdftotext shows it: its words with one blank between them.
QStringList printedLines(int from, int to)
{
    QStringList lines;
    for (int i = from; i <= to; ++i) {
        for (const QString &line : ListingText::printedBlock(numbered(i), Year))
            lines.append(line.simplified());
    }
    return lines;
}

class PrintedListingPdf : public ::testing::Test
{
protected:
    PrintedListingPdf()
        : file(dir.filePath(QStringLiteral("listing.pdf")))
    {
    }

    // Prints records 1..count as the printed listing does and reads the document back.
    QList<PdfPage> print(int count)
    {
        RecordArray table;
        table.resize(count);
        for (int i = 1; i <= count; ++i)
            table(i) = numbered(i);
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(file);
        printer->setPageSize(QPageSize(QPageSize::A4));
        const QPageLayout layout = printer->pageLayout();
        area = layout.paintRect(QPageLayout::Point);
        const QFontMetricsF metrics(QFont(), printer.get());
        lineSpacing = metrics.lineSpacing() * 72.0 / printer->resolution();

        QtLinePrinter device(std::move(printer));
        EXPECT_TRUE(PrintedListing::print(device, table, count, Year));
        return readBack(file);
    }

    // Where the text of a line that has two empty lines above it begins, and of one at the top of the page.
    double afterTwoEmptyLines() const { return area.top() + 2 * lineSpacing; }
    double atTheTop() const { return area.top(); }

    QTemporaryDir dir;
    QString file;
    QRectF area; // the printable area, in points
    double lineSpacing = 0; // in points
};

// The glyphs' boxes that pdftotext gives start a little below or above the line's top.
::testing::AssertionResult near(double top, double expected, double lineSpacing)
{
    if (qAbs(top - expected) < lineSpacing / 2)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "top " << top << ", expected about " << expected;
}

TEST_F(PrintedListingPdf, FourteenRecordsFillAPageAndLeaveOneWithOnlyItsTwoEmptyLines)
{
    const auto pages = print(14);
    ASSERT_LT(lineSpacing * 58, area.height()) << "the default font is too large for 58 lines a page";
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(textsOf(pages[0].lines), printedLines(1, 14));
    EXPECT_TRUE(near(pages[0].lines.first().top, afterTwoEmptyLines(), lineSpacing));
    EXPECT_TRUE(pages[1].lines.isEmpty()) << textsOf(pages[1].lines).join('|').toStdString();
}

TEST_F(PrintedListingPdf, TheFifteenthRecordOpensTheSecondPageAfterItsTwoEmptyLines)
{
    const auto pages = print(15);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(textsOf(pages[0].lines), printedLines(1, 14));
    EXPECT_EQ(textsOf(pages[1].lines), printedLines(15, 15));
    EXPECT_TRUE(near(pages[1].lines.first().top, afterTwoEmptyLines(), lineSpacing));
    // One line under the other.
    for (int i = 1; i < pages[0].lines.size(); ++i)
        EXPECT_TRUE(near(pages[0].lines[i].top - pages[0].lines[i - 1].top, lineSpacing, lineSpacing));
}

// 58 lines of a large font do not fit the page: the lines that would fall below it go on a new page, with no
// empty lines before them, and every 14th record still ends its page. A line wider than the page goes on under
// itself.
TEST_F(PrintedListingPdf, ALargeDefaultFontKeepsEveryLineOnThePaper)
{
    const QFont standard = QApplication::font();
    QFont large = standard;
    large.setPointSize(30);
    QApplication::setFont(large);
    const auto pages = print(15);
    QApplication::setFont(standard);
    ASSERT_GT(lineSpacing * 58, area.height()) << "the font is not large enough to show anything";

    QStringList words;
    QList<int> pageOfLine;
    qsizetype record15 = -1;
    for (int p = 0; p < pages.size(); ++p) {
        for (const PdfLine &line : pages[p].lines) {
            EXPECT_GE(line.top, area.top() - lineSpacing / 2) << line.text.toStdString();
            EXPECT_LE(line.bottom, area.bottom()) << "page " << p + 1 << ": " << line.text.toStdString();
            EXPECT_GE(line.left, area.left() - 1) << line.text.toStdString();
            EXPECT_LE(line.right, area.right()) << "page " << p + 1 << ": " << line.text.toStdString();
            if (line.text == QLatin1String("Person 15 4/16 Birthday"))
                record15 = pageOfLine.size();
            pageOfLine.append(p);
            words += line.text.split(QLatin1Char(' '));
        }
    }
    EXPECT_EQ(words, printedLines(1, 15).join(QLatin1Char(' ')).split(QLatin1Char(' ')));
    ASSERT_GT(record15, 0);
    const int pageOfRecord15 = pageOfLine[record15];
    ASSERT_EQ(pageOfLine[record15 - 1], pageOfRecord15 - 1);
    ASSERT_GE(pageOfRecord15, 2);
    // The pages that overflowed begin at the top; the one after the 14th record after its two empty lines.
    EXPECT_TRUE(near(pages[0].lines.first().top, afterTwoEmptyLines(), lineSpacing));
    EXPECT_TRUE(near(pages[1].lines.first().top, atTheTop(), lineSpacing));
    EXPECT_TRUE(near(pages[pageOfRecord15].lines.first().top, afterTwoEmptyLines(), lineSpacing));
    EXPECT_EQ(pages[pageOfRecord15].lines.first().text, QLatin1String("Person 15 4/16 Birthday"));
}

TEST_F(PrintedListingPdf, APrinterThatCannotBeOpenedFailsAndPrintsNothing)
{
    RecordArray table;
    table.resize(1);
    table(1) = numbered(1);
    auto printer = std::make_unique<QPrinter>();
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(dir.filePath(QStringLiteral("no such folder/listing.pdf")));
    QtLinePrinter device(std::move(printer));
    EXPECT_FALSE(PrintedListing::print(device, table, 1, Year));
    EXPECT_FALSE(device.printLine(QStringLiteral("more")));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("no such folder/listing.pdf"))));
}

} // namespace
