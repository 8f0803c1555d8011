// Program entry: the main window opens the databases and runs the export.
#include "Dialogs.h"
#include "Unit1.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QtDialogService cuadros;
    setDialogService(&cuadros);
    TForm1 Form1;
    // A start-up that failed has shown its error box; the caller still learns it failed.
    if (!Form1.FormCreate(QCoreApplication::arguments()))
        return 1;
    Form1.show();
    return app.exec();
}
