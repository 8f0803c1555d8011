// Program entry: the main window opens the databases and runs the export.
#include "Unit1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TForm1 Form1;
    // A start-up that failed has shown its error box; the caller still learns it failed.
    if (!Form1.FormCreate(QCoreApplication::arguments()))
        return 1;
    Form1.show();
    return app.exec();
}
