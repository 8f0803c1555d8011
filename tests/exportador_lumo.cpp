// The export program as the fault tests run it, in a process of its own so that
// it can die at a step as a real program dies: it opens the main window on the
// suite's databases (which settles what an earlier run left) and then
//   inicio                     does nothing more;
//   exporto [<paso> <falla>]   searches January 2024 and presses "Generar archivo",
//                              failing at the step: "error" raises there,
//                              "conexion" drops the connection on the server side
//                              and raises the driver's error for a lost answer, "muerte"
//                              kills the process, "ocupo" puts a file of its own at the
//                              export's final name, as another copy or a person would,
//                              "pausa<n>" waits n seconds there;
//   concurrente [<paso> <falla>]
//                              searches, prints "listo", waits for a line on its
//                              input, then presses "Generar archivo".
// Every box shown is printed as one line: its kind, a tab, its text.
#include "DatabaseError.h"
#include "ScriptedDialogs.h"
#include "SuiteLumo.h"
#include "Funciones.h"
#include "exportacion_lumo.h"
#include "registros_lumo.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <map>
#include <string>
#include <thread>

namespace {
const std::map<std::string, PasoExportacion> kPasos = {
    {"ArchivoPendiente", PasoExportacion::ArchivoPendiente}, {"ArchivoCreado", PasoExportacion::ArchivoCreado},
    {"Marca", PasoExportacion::Marca},                       {"Confirmacion", PasoExportacion::Confirmacion},
    {"NombreFinal", PasoExportacion::NombreFinal},           {"NumeroArchivo", PasoExportacion::NumeroArchivo},
    {"Colocado", PasoExportacion::Colocado},
};

// The connection of the window's marks, dropped by the server as a network fault would.
void corto_conexion(TForm1& ventana)
{
    const QString id = rowsWith(*ventana.modelo->cons, QStringLiteral("select connection_id()")).value(0).value(0);
    execOn(kMariaDbAlias, {QStringLiteral("kill ") + id});
    throw EDatabaseError(QStringLiteral("[ma-3.1.x]Lost connection to server during query"));
}

void instalo_falla(TForm1& ventana, const std::string& paso, const std::string& falla)
{
    const PasoExportacion cual = kPasos.at(paso);
    seteo_falla_exportacion([&ventana, cual, falla](PasoExportacion ahora) {
        if (ahora != cual)
            return;
        if (falla == "muerte")
            std::raise(SIGKILL);
        if (falla == "conexion")
            corto_conexion(ventana);
        if (falla.starts_with("pausa")) {
            std::this_thread::sleep_for(std::chrono::seconds(std::stoi(falla.substr(5))));
            return;
        }
        if (falla == "ocupo") {
            int numero = 0;
            lee_entero(QStringLiteral("ID_EXPORTACION"), numero);
            QFile otro(nombre_archivo_lumo(lee_string(QStringLiteral("DIRECTORIO")), numero));
            if (otro.open(QIODevice::NewOnly))
                otro.write("de otro\r\n");
            return;
        }
        throw EDatabaseError(QStringLiteral("falla de prueba"));
    });
}

void imprimo_cuadros()
{
    for (const ShownDialog& cuadro : scriptedDialogs().shown)
        std::cout << cuadro.kind.toStdString() << '\t'
                  << cuadro.lines.join(QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString()
                  << std::endl;
}
}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication aplicacion(argc, argv);
    const QStringList argumentos = aplicacion.arguments();
    if (argumentos.size() < 3)
        return 2;
    setDialogService(&scriptedDialogs());
    const QString modo = argumentos[2];
    int resultado = 0;
    {
        TForm1 ventana;
        if (ventana.FormCreate({QStringLiteral("VarnelLumo"), QStringLiteral("/ALIAS_DEPO=") + argumentos[1]})) {
            if (modo != QLatin1String("inicio"))
                busco(ventana, QStringLiteral("01/01/2024"), QStringLiteral("31/01/2024"));
            if (modo != QLatin1String("inicio") && argumentos.size() == 5)
                instalo_falla(ventana, argumentos[3].toStdString(), argumentos[4].toStdString());
            if (modo == QLatin1String("concurrente")) {
                std::cout << "listo" << std::endl;
                std::string linea;
                std::getline(std::cin, linea);
            }
            if (modo != QLatin1String("inicio"))
                ventana.findChild<QAbstractButton*>(QStringLiteral("btnGenerarArchivo"))->click();
        } else {
            resultado = 1;
        }
        imprimo_cuadros();
    }
    releaseTestConnections();
    setDialogService(nullptr);
    return resultado;
}
