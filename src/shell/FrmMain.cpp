#include "shell/FrmMain.h"

#include "font/FontControls.h"
#include "font/FontTable.h"
#include "font/FontsFile.h"
#include "listings/FrmPrint.h"
#include "listings/PrintJob.h"
#include "maintenance/EntryTextBox.h"
#include "maintenance/FrmChange1.h"
#include "maintenance/FrmDelete.h"
#include "maintenance/FrmEnter.h"
#include "platform/FormSupport.h"
#include "platform/HelpKey.h"
#include "platform/HelpTopics.h"
#include "platform/MessageBoxes.h"
#include "platform/PickList.h"
#include "platform/Pictures.h"
#include "platform/QtLinePrinter.h"
#include "platform/Twips.h"
#include "shell/FrmAbout.h"
#include "shell/FrmOpen.h"
#include "shell/Program.h"
#include "shell/ShellLog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDate>
#include <QFontDialog>
#include <QFontInfo>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QWindow>

namespace {

QPalette filled(QColor colour)
{
    QPalette palette;
    palette.setColor(QPalette::Window, colour);
    return palette;
}

// The display font takes four properties and nothing else (no underline, strikeout or style name). The face name
// is one family, whole: QFont's constructor would read "A, B" as two families and trim their blanks.
QFont displayFont(const QString &name, bool bold, bool italic, double size)
{
    QFont font;
    font.setFamilies({name});
    font.setBold(bold);
    font.setItalic(italic);
    font.setPointSizeF(size);
    return font;
}

// What the record windows show of the display font: the face the platform found for it (its substitute for a face
// it lacks, such as "MS Sans Serif"), that face's style, and the display font's size. The font dialog starts there.
QFont shownFont(const QFont &display)
{
    const QFontInfo shown(display);
    QFont font;
    font.setFamilies({shown.family()});
    font.setStyleName(shown.styleName());
    font.setBold(shown.bold());
    font.setItalic(shown.italic());
    font.setPointSizeF(display.pointSizeF());
    return font;
}

} // namespace

FrmMain::FrmMain(Program &program)
    : openPrinter(&QtLinePrinter::systemDefault)
    , printTimeLimit(PrintJob::DefaultTimeLimit)
    , m_program(program)
{
    setObjectName(QStringLiteral("FrmMain"));
    setWindowTitle(QStringLiteral("Almanook Editor"));
    setWindowIcon(Pictures::programIcon());
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);

    auto *client = new QWidget(this);
    client->setFont(QFont(QStringLiteral("MS Sans Serif"), 12));
    setCentralWidget(client);

    Shape1 = new QFrame(client);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    Shape1->setPalette(filled(QColor(0, 128, 0)));
    Shape1->setFrameShape(QFrame::NoFrame);

    Picture1 = new QLabel(client);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    Picture1->setPalette(filled(QColor(0, 64, 0)));

    LabelMain = new QLabel(QStringLiteral("¡¡¡ALMANOOK!!!"), client);
    LabelMain->setObjectName(QStringLiteral("LabelMain"));
    LabelMain->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    LabelMain->setAutoFillBackground(true);
    QPalette silver = filled(QColor(0, 64, 0));
    silver.setColor(QPalette::WindowText, QColor(192, 192, 192));
    LabelMain->setPalette(silver);
    LabelMain->setFont(Pictures::titleFont());

    mnuFile = addMenu(nullptr, QStringLiteral("&File"), "mnuFile", HelpTopic::FileMenu);
    mnuPrint = addMenu(mnuFile, QStringLiteral("Print "), "mnuPrint", HelpTopic::Listings);
    mnuPrintScreen
        = addItem(mnuPrint, QStringLiteral("to the Screen All Records on File"), "mnuPrintScreen", HelpTopic::Listings);
    mnuBlank2 = addSeparator(mnuPrint, "mnuBlank2");
    mnuPrintSetUp = addItem(mnuPrint, QStringLiteral("Set Up"), "mnuPrintSetUp", HelpTopic::Contents);
    mnuPrintBlank = addSeparator(mnuPrint, "mnuPrintBlank");
    mnuPrintPrinter = addItem(mnuPrint, QStringLiteral("to the \"Default\" Printer All Records on File"),
                              "mnuPrintPrinter", HelpTopic::Listings);
    mnuEditBlank = addSeparator(mnuFile, "mnuEditBlank");
    mnuExit = addItem(mnuFile, QStringLiteral("Exit"), "mnuExit", HelpTopic::Exit);
    mnuEdit = addMenu(nullptr, QStringLiteral("&Edit"), "mnuEdit", HelpTopic::EditMenu);
    mnuAdd = addItem(mnuEdit, QStringLiteral("Add a Birthday or Special Event Record"), "mnuAdd", HelpTopic::AddRecord);
    mnuChange = addItem(mnuEdit, QStringLiteral("Edit a Birthday or Special Event Record"), "mnuChange",
                        HelpTopic::EditRecord);
    mnuBlank1 = addSeparator(mnuEdit, "mnuBlank1");
    mnuDel = addItem(mnuEdit, QStringLiteral("Delete a Birthday or Special Event Record"), "mnuDel",
                     HelpTopic::DeleteRecord);
    mnuOptions = addMenu(nullptr, QStringLiteral("&Options"), "mnuOptions", HelpTopic::Contents);
    mnuFonts = addItem(mnuOptions, QStringLiteral("Fonts"), "mnuFonts", HelpTopic::Contents);
    mnuOptionsBlank = addSeparator(mnuOptions, "mnuOptionsBlank");
    mnuCalendar = addItem(mnuOptions, QStringLiteral("Calendar"), "mnuCalendar", HelpTopic::Contents);
    mnuHelp = addMenu(nullptr, QStringLiteral("&Help"), "mnuHelp", HelpTopic::Contents);
    mnuHelpIndex = addItem(mnuHelp, QStringLiteral("Contents"), "mnuHelpIndex", HelpTopic::Contents);
    mnuBlank_1 = addSeparator(mnuHelp, "mnuBlank_1");
    mnuHelpAbout = addItem(mnuHelp, QStringLiteral("About"), "mnuHelpAbout", HelpTopic::Contents);

    connect(mnuExit, &QAction::triggered, this, &FrmMain::mnuExit_Click);
    connect(mnuAdd, &QAction::triggered, this, &FrmMain::mnuAdd_Click);
    connect(mnuChange, &QAction::triggered, this, &FrmMain::mnuChange_Click);
    connect(mnuDel, &QAction::triggered, this, &FrmMain::mnuDel_Click);
    connect(mnuFonts, &QAction::triggered, this, &FrmMain::mnuFonts_Click);
    connect(mnuCalendar, &QAction::triggered, this, &FrmMain::mnuCalendar_Click);
    connect(mnuHelpIndex, &QAction::triggered, this, &FrmMain::mnuHelpIndex_Click);
    connect(mnuHelpAbout, &QAction::triggered, this, &FrmMain::mnuHelpAbout_Click);
    connect(mnuPrintScreen, &QAction::triggered, this, &FrmMain::mnuPrintScreen_Click);
    connect(mnuPrintSetUp, &QAction::triggered, this, &FrmMain::mnuPrintSetUp_Click);
    connect(mnuPrintPrinter, &QAction::triggered, this, &FrmMain::mnuPrintPrinter_Click);

    Twips::resize(this, 8175, 3255);
    Twips::place(Shape1, 0, 0, 8190, 135);
    Twips::place(Picture1, 0, 120, 8295, 1215);
    Twips::place(LabelMain, 0, 1320, 8295, 1935);
}

QMenu *FrmMain::addMenu(QMenu *parent, const QString &caption, const char *name, int helpTopic)
{
    QMenu *menu = parent ? parent->addMenu(caption) : menuBar()->addMenu(caption);
    menu->setObjectName(QLatin1String(name));
    menu->menuAction()->setObjectName(QLatin1String(name));
    HelpKey::setTopic(menu->menuAction(), helpTopic);
    return menu;
}

QAction *FrmMain::addItem(QMenu *menu, const QString &caption, const char *name, int helpTopic)
{
    QAction *item = menu->addAction(caption);
    item->setObjectName(QLatin1String(name));
    HelpKey::setTopic(item, helpTopic);
    return item;
}

QAction *FrmMain::addSeparator(QMenu *menu, const char *name)
{
    QAction *separator = menu->addSeparator();
    separator->setObjectName(QLatin1String(name));
    return separator;
}

void FrmMain::Form_Load()
{
    if (!m_program.claimSingleInstance()) {
        // An import holds the folder only while it runs: the user waits for it, not for an editor to be closed.
        m_program.messages.show(nullptr,
                                {m_program.importHoldsTheFolder()
                                     ? QStringLiteral("An import is running on this folder. Please start Almanook "
                                                      "again when it has ended.")
                                     : QStringLiteral("Almanook is allready started!"),
                                 QStringLiteral("Exiting"),
                                 MessageBoxes::Icon::Exclamation,
                                 {MessageBoxes::Button::Ok},
                                 MessageBoxes::Button::Ok});
        m_program.endNow();
        return;
    }
    ReadFontsFile();
    FormSupport::CentreOnScreen(this);
    hide();

    FrmOpen &splash = m_program.windows.frmOpen();
    splash.showDrawn();
    // The pause lets nothing draw on the screen: the main window's first drawing is made ready in it.
    m_program.pauseWork = [this] { prepareFirstShow(); };
    m_program.pause(3000);
    splash.hide();
    FormSupport::showWindow(this);
}

void FrmMain::ReadFontsFile()
{
    const FontSetting setting = FontsFile::read(m_program.AppDir);
    m_program.DisplayFont = displayFont(setting.FontName, setting.FontBold, setting.FontItalic, setting.FontSize);
    // The picker's load gives the font to its rows first; from here on the settings file is written from the list.
    m_program.windows.frmChange1().ListChange->setFont(m_program.DisplayFont);
}

void FrmMain::prepareFirstShow()
{
    QImage scratch(size(), QImage::Format_ARGB32_Premultiplied);
    render(&scratch);
    winId();
}

void FrmMain::WriteToFontsFile()
{
    const QFont font = m_program.windows.frmChange1().ListChange->font();
    // A face name the file cannot hold stays for this run only; a failed write keeps the old file. Both silently.
    FontsFile::write(m_program.AppDir,
                     {font.family(), font.bold(), font.italic(), static_cast<float>(font.pointSizeF())});
}

void FrmMain::mnuExit_Click()
{
    m_program.endNow();
}

void FrmMain::mnuAdd_Click()
{
    m_program.CancelPending = Flag::False;
    hide();
    FrmEnter &window = m_program.windows.frmEnter();
    FormSupport::showWindow(&window);
    window.Text_Name->setFocus(Qt::OtherFocusReason);
}

void FrmMain::mnuChange_Click()
{
    m_program.CancelPending = Flag::False;
    FrmChange1 &picker = m_program.windows.frmChange1();
    const auto outcome = m_program.protocols.runReadProtocol([&](int count) { picker.listRecords(count); });
    if (m_program.report(outcome, this) != ProgramContext::Next::GoOn)
        return;
    hide();
    FormSupport::showWindow(&picker);
}

void FrmMain::mnuDel_Click()
{
    // The first entry listed creates the picker, whose load runs before the entry is added.
    const auto outcome
        = m_program.protocols.runReadProtocol([this](int count) { m_program.windows.frmDelete().listRecords(count); });
    if (m_program.report(outcome, this) != ProgramContext::Next::GoOn)
        return;
    // The picker is shown before the main window goes.
    FormSupport::showWindow(&m_program.windows.frmDelete());
    hide();
}

void FrmMain::mnuFonts_Click()
{
    // Qt's own dialog, the same on every platform, offering every family. Left to itself it would start on its
    // first family in bold italic at 6 points: it starts on the font the record windows show.
    QFontDialog dialog(this);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setOption(QFontDialog::DontUseNativeDialog);
    dialog.setCurrentFont(shownFont(m_program.DisplayFont));
    // The display font has no effects: the group with underline and strikeout goes. The sample beside it keeps the
    // height the two shared, or its text in a large size would not fit in what is left and show nothing.
    for (QGroupBox *group : dialog.findChildren<QGroupBox *>()) {
        if (!group->findChild<QCheckBox *>())
            continue;
        if (QWidget *sample = dialog.findChild<QWidget *>(QStringLiteral("qt_fontDialog_sampleEdit")))
            sample->parentWidget()->setMinimumHeight(group->sizeHint().height());
        group->hide();
    }
    const bool accepted = dialog.exec() == QDialog::Accepted;
    // Without a window manager nothing gives the activation back when the dialog goes.
    activateWindow();
    if (!accepted)
        return;
    const QFont chosen = dialog.selectedFont();
    // Where two foundries make a family, the dialog names it "Family [foundry]": the face name is the family.
    QString family = chosen.family();
    family.remove(QRegularExpression(QStringLiteral(R"( \[[^\]]*\]$)")));
    m_program.DisplayFont = displayFont(family, chosen.bold(), chosen.italic(), float(chosen.pointSizeF()));
    // Windows not made yet are made here, hidden, and run their whole load before their rows are set again.
    for (const FontTable::Row &row : FontTable::rows()) {
        QWidget *window = m_program.windows.recordWindow(row.window);
        QWidget *control = window ? FontControls::find(*window, row) : nullptr;
        if (!control) {
            qCInfo(lcShell) << "The Fonts command ended early: window" << row.window << "has no control" << row.control
                            << "so the settings file is not written.";
            return;
        }
        control->setFont(m_program.DisplayFont);
    }
    WriteToFontsFile();
}

void FrmMain::mnuCalendar_Click()
{
    m_program.openCalendar();
}

void FrmMain::mnuHelpIndex_Click()
{
    // The same as F1 on this window, which has no topic of its own: the contents.
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier));
}

void FrmMain::mnuHelpAbout_Click()
{
    hide();
    FormSupport::showWindow(&m_program.windows.frmAbout());
}

void FrmMain::mnuPrintScreen_Click()
{
    const int currentYear = QDate::currentDate().year();
    // The first entries listed create the listing window, whose load runs before they are added.
    const auto outcome = m_program.protocols.runReadProtocol(
        [&](int count) { m_program.windows.frmPrint().listRecords(count, currentYear); });
    if (m_program.report(outcome, this) != ProgramContext::Next::GoOn)
        return;
    hide();
    FormSupport::showWindow(&m_program.windows.frmPrint());
}

void FrmMain::mnuPrintSetUp_Click()
{
    // Nothing is read back: the printed listing uses the default printer as the system has it set up.
    QPrinter printer;
    QPrintDialog dialog(&printer, this);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, true);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setPrintRange(QAbstractPrintDialog::Selection);
    dialog.exec();
}

void FrmMain::mnuPrintPrinter_Click()
{
    const int currentYear = QDate::currentDate().year();
    QString problem;
    // Printing is the read protocol's work: the data file is guarded again after the document has ended, whether
    // the printer took it or not, or after the job has been given up.
    const auto outcome = m_program.protocols.runReadProtocol(
        [&](int count) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            problem = PrintJob::problem(
                PrintJob::run(openPrinter, m_program.store.RecordTable, count, currentYear, printTimeLimit));
            QGuiApplication::restoreOverrideCursor();
        },
        // What the user is told of the file comes before the printout.
        [this](const QString &notice) {
            m_program.report({DataFileProtocols::Outcome::Done, notice}, this);
        });
    if (m_program.report(outcome, this) == ProgramContext::Next::Ended)
        return;
    if (!problem.isEmpty())
        m_program.messages.whoa(this, problem);
    FormSupport::showWindow(this);
}

void FrmMain::closeEvent(QCloseEvent *event)
{
    event->accept();
    m_program.endNow();
}
