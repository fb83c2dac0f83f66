// The editor's nearest reference: the least Qt main window with what the editor's main window shows, a menu bar
// and a line of text, at the editor's size. It runs until it is closed, as the editor does, so that the start-up
// benchmark times and closes both alike.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Menu Window"));
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("Exit"));
    window.menuBar()->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("About"));
    window.setCentralWidget(new QLabel(QStringLiteral("A line of text"), &window));
    window.resize(545, 217);
    window.show();
    return QApplication::exec();
}
