// A second program for the store's tests. With a prefix and a count, it writes
// the integer settings <prefix>0 .. <prefix>(count-1) one at a time, so that two
// writers can run at once. With "nombre", it says "listo", waits for a line on
// its standard input and then prints its program name, so that its file can be
// replaced while it runs.
#include "Funciones.h"

#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "nombre") == 0) {
        std::puts("listo");
        std::fflush(stdout);
        char linea[16];
        if (!std::fgets(linea, sizeof linea, stdin))
            return 3;
        std::puts(doy_nombre_programa().toLocal8Bit().constData());
        return 0;
    }
    if (argc != 3)
        return 2;
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i)
        graba_entero(prefix + QString::number(i), i);
    return 0;
}
