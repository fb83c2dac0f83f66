#include "platform/Application.h"
#include "platform/FontSubstitutes.h"
#include "platform/ProgramStyle.h"
#include "platform/SystemMessageBoxes.h"
#include "shell/Program.h"

int main(int argc, char *argv[])
{
    Application app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("almanook_editor"));
    QApplication::setStyle(new ProgramStyle);
    FontSubstitutes::install();
    SystemMessageBoxes messages;
    Program program(QCoreApplication::applicationDirPath(), messages);
    if (!program.start())
        return 0;
    return QApplication::exec();
}
