// Writes the integer settings <prefix>0 .. <prefix>(count-1) of this program one at a
// time, so that the store's test can run two writers at once.
#include "Funciones.h"

#include <QString>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const QString prefix = QString::fromLocal8Bit(argv[1]);
    const int count = std::atoi(argv[2]);
    for (int i = 0; i < count; ++i)
        graba_entero(prefix + QString::number(i), i);
    return 0;
}
