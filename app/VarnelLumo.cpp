// Program entry: the main window opens the databases and runs the export.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Exportación a Lumo"));
    window.show();
    return app.exec();
}
