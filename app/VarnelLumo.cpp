// Program entry: the main window opens the databases and runs the export.
#include "Unit1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TForm1 Form1;
    if (!Form1.FormCreate(QCoreApplication::arguments()))
        return 1;
    Form1.show();
    return app.exec();
}
