// The least reference for the editor's start-up: a bare Qt window at the editor's size. It runs until it is
// closed, as the editor does, so that the start-up benchmark times and closes both alike.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Bare Window"));
    window.resize(545, 217);
    window.show();
    return QApplication::exec();
}
