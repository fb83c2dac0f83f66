/*
 * Builds the About window in code, placing every label at a fixed twip offset across the window's
 * full 6495-twip width with centred text, and growing the labels marked autoSize to fit their text
 * once fonts are set. Clicking the title swaps it for a wrapped quotation raised over the labels
 * below, double-clicking restores the name, the address label opens the web address, and OK hides
 * the window and shows the main one.
 */
#include "shell/FrmAbout.h"

#include "platform/AuthorDetails.h"
#include "platform/ClickLabel.h"
#include "platform/FormSupport.h"
#include "platform/Pictures.h"
#include "platform/Twips.h"
#include "shell/FrmMain.h"
#include "shell/Program.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

namespace {

QFont sansSerif(double points, bool bold = false)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

template<typename Label>
Label *label(QWidget *parent, const char *name, const QString &text, double top, double height, bool autoSize)
{
    auto *label = new Label(parent);
    label->setObjectName(QLatin1String(name));
    label->setText(text);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Kept as a dynamic property so fitHeight can read it later, after the caller has set the
    // label's font.
    label->setProperty("autoSize", autoSize);
    Twips::place(label, 0, top, 6495, height);
    return label;
}

// A label that sizes itself grows to its text's height; it keeps the window's width, so its text stays centred.
void fitHeight(QLabel *label)
{
    if (label->property("autoSize").toBool())
        label->resize(label->width(), std::max(label->height(), label->sizeHint().height()));
}

} // namespace

FrmAbout::FrmAbout(Program &program)
    : FixedWindow(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_program(program)
{
    setObjectName(QStringLiteral("FrmAbout"));
    setWindowTitle(QStringLiteral("About \"Almanook\""));
    setWindowIcon(Pictures::programIcon());
    setFont(sansSerif(8.25));
    // Every label gets this same 6495-twip width, so centred text is centred on the window.
    Twips::resize(this, 6495, 5925);

    Label1 = label<ClickLabel>(this, "Label1", QStringLiteral("Almanook"), 240, 555, true);
    Label1->setFont(sansSerif(24, true));
    // Needed for the grey Window colour set below to be painted behind the title.
    Label1->setAutoFillBackground(true);
    QPalette title = Label1->palette();
    title.setColor(QPalette::Window, QColor(192, 192, 192));
    title.setColor(QPalette::WindowText, QColor(192, 64, 0));
    Label1->setPalette(title);
    Label1->setCursor(Pictures::heartCursor());
    // The quotation is wider than the window: it wraps, and the label stands in front while it shows.
    Label1->setWordWrap(true);

    Label2 = label<QLabel>(this, "Label2", AuthorDetails::AuthorLine, 1080, 300, true);
    Label2->setFont(sansSerif(12));
    Label3
        = label<QLabel>(this, "Label3", QStringLiteral("Version " ALMANOOK_VERSION "    Win95/98/NT"), 1680, 300, true);
    Label3->setFont(sansSerif(12));
    // autoSize false: this label and the next three keep the heights given here whatever their
    // text.
    Label4 = label<QLabel>(this, "Label4", AuthorDetails::RightsNotice, 2280, 300, false);
    Label5 = label<QLabel>(this, "Label5", AuthorDetails::Contact, 2700, 900, false);
    Label8
        = label<QLabel>(this, "Label8", QStringLiteral("Click the link below to visit my web site:"), 3840, 255, false);
    Label7 = label<ClickLabel>(this, "Label7", AuthorDetails::WebAddress, 4080, 255, false);
    QFont link = sansSerif(8.25);
    link.setUnderline(true);
    Label7->setFont(link);
    QPalette blue = Label7->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    Label7->setPalette(blue);
    Label7->setCursor(Pictures::smileyCursor());
    Label6 = label<QLabel>(this, "Label6", QStringLiteral("Note: this program will work well beyond the year 2000"),
                           4680, 240, true);
    Label6->setFont(sansSerif(9.75, true));
    // Fitted only now, after every setFont, since sizeHint measures with the label's own font; the
    // cast gives the list one element type, as Label1 is a ClickLabel.
    for (QLabel *autoSized : {static_cast<QLabel *>(Label1), Label2, Label3, Label6})
        fitHeight(autoSized);

    Form_AboutComOk = new QPushButton(QStringLiteral("OK"), this);
    Form_AboutComOk->setObjectName(QStringLiteral("Form_AboutComOk"));
    Twips::place(Form_AboutComOk, 2640, 5160, 1335, 375);

    connect(Label1, &ClickLabel::Click, this, &FrmAbout::Label1_Click);
    connect(Label1, &ClickLabel::DblClick, this, &FrmAbout::Label1_DblClick);
    connect(Label7, &ClickLabel::Click, this, &FrmAbout::Label7_Click);
    connect(Form_AboutComOk, &QPushButton::clicked, this, &FrmAbout::Form_AboutComOk_Click);
}

void FrmAbout::Form_Load()
{
    FormSupport::CentreOnScreen(this);
}

void FrmAbout::Label1_Click()
{
    Label1->setText(QStringLiteral("It is in giving that we recieve."));
    // heightForWidth gives the wrapped text's height at the fixed width, so the label grows
    // downward for the longer quotation.
    Label1->resize(Label1->width(), Label1->heightForWidth(Label1->width()));
    // Raised so the taller label covers the labels it now overlaps instead of being hidden behind
    // them.
    Label1->raise();
}

void FrmAbout::Label1_DblClick()
{
    Label1->setText(QStringLiteral("Almanook"));
    // Back to the name's height at the same width; the label stays raised.
    Label1->resize(Label1->width(), Label1->heightForWidth(Label1->width()));
}

void FrmAbout::Label7_Click()
{
    // The desktop's handler for web addresses, given the address alone: no shell reads it.
    QDesktopServices::openUrl(QUrl(AuthorDetails::WebAddress));
}

void FrmAbout::Form_AboutComOk_Click()
{
    hide();
    // Hidden rather than closed; the main window comes from the program's window list.
    FormSupport::showWindow(&m_program.windows.frmMain());
}
