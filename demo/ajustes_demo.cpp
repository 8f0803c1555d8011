// Gives the program's settings the demo's output folder when they name none, so
// that a folder chosen in the configuration window is kept.
// Usage: ajustes_demo <output folder>
#include "Registry.h"

#include <QString>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: ajustes_demo <output folder>\n");
        return 2;
    }
    const QString carpeta = QString::fromLocal8Bit(argv[1]);
    try {
        Registry registro;
        if (!registro.OpenKey(QStringLiteral("Software\\Orvandel\\VarnelLumo"), true)) {
            std::fprintf(stderr, "ajustes_demo: cannot create the program's key in %s\n", qPrintable(registryFilePath()));
            return 1;
        }
        if (registro.ValueExists(QStringLiteral("DIRECTORIO")))
            return 0;
        registro.WriteString(QStringLiteral("DIRECTORIO"), carpeta);
        std::printf("Output folder %s stored in %s\n", qPrintable(carpeta), qPrintable(registryFilePath()));
    } catch (const ERegistryException& error) {
        std::fprintf(stderr, "ajustes_demo: %s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
