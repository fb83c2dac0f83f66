#include "platform/Application.h"
#include "platform/FontSubstitutes.h"
#include "platform/ProgramStyle.h"
#include "platform/SystemMessageBoxes.h"
#include "shell/Program.h"
#include "store/RecordsFolder.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("almanook_editor"));
    // Where windows carry no icon of their own (Wayland), the desktop finds the menu entry's by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("almanook-editor"));
    QApplication::setStyle(new ProgramStyle);
    FontSubstitutes::install();
    SystemMessageBoxes messages;
    const QString programDir = QCoreApplication::applicationDirPath();
    Program program(RecordsFolder::forProgram(programDir, RecordsFolder::Making::Make), messages, programDir);
    if (!program.start())
        return 0;
    return QApplication::exec();
}
