// Per-user settings, INI values cached in the settings store, and small text and system queries.
#include "AnsiCodePage.h"
#include "TextRules.h"
#include "Funciones.h"
#include "Registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringList>

#include <optional>

#include <unistd.h>

namespace {
const QString kRaizOrvandel = QStringLiteral("Software\\Orvandel\\");

// The file name without folder and without the text from its last ".".
QString nombre_base(const QString& ruta)
{
    const QString nombre = QFileInfo(ruta).fileName();
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    return punto < 0 ? nombre : nombre.left(punto);
}

// A missing value reads as empty text; a value of another type is the caller's error.
QString leo_texto(const Registry& registro, const QString& nombre)
{
    if (!registro.ValueExists(nombre))
        return {};
    const std::optional<QString> texto = registro.ReadString(nombre);
    if (!texto)
        throw ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(nombre));
    return texto->section(QChar(0), 0, 0);
}

// The INI file to read: the one named (else the Windows directory's file of that
// name), or the program's own in the current folder, else in the Windows directory.
QString elijo_archivo_ini(const QString& archivo)
{
    const QString nombre = archivo.isEmpty() ? doy_nombre_programa() + QLatin1String(".ini") : archivo;
    const QString primero = archivo.isEmpty() ? QDir::currentPath() + QLatin1Char('/') + nombre : nombre;
    if (QFileInfo(primero).isFile())
        return primero;
    return doy_directorio_windows() + QLatin1Char('/') + QFileInfo(nombre).fileName();
}

// A text file decoded by its byte-order mark, or else as Windows-1252, split at CR LF, LF or CR.
QStringList lineas_archivo(const QString& ruta)
{
    QFile archivo(ruta);
    if (!archivo.open(QIODevice::ReadOnly))
        return {};
    const QByteArray datos = archivo.readAll();
    QString texto;
    if (datos.startsWith("\xEF\xBB\xBF"))
        texto = QStringDecoder(QStringConverter::Utf8).decode(datos);
    else if (datos.startsWith("\xFF\xFE"))
        texto = QStringDecoder(QStringConverter::Utf16LE).decode(datos);
    else if (datos.startsWith("\xFE\xFF"))
        texto = QStringDecoder(QStringConverter::Utf16BE).decode(datos);
    else
        texto = ansi_a_texto(datos);
    texto.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return texto.split(QLatin1Char('\n'));
}

// The value of clave in the lines after the first header line of the section (a later
// section's line counts too); empty when no line holds the key.
std::optional<QString> busco_valor_ini(const QStringList& lineas, const QString& seccion, const QString& clave)
{
    const QString encabezado = asciiUpper(QLatin1Char('[') + seccion + QLatin1Char(']'));
    const QString clave_buscada = asciiUpper(clave);
    bool en_seccion = false;
    for (const QString& linea : lineas) {
        if (!en_seccion) {
            en_seccion = asciiUpper(linea) == encabezado;
            continue;
        }
        if (asciiUpper(doy_campo(linea, 1, QLatin1Char('='), true)) == clave_buscada)
            return linea.mid(clave.size() + 1);
    }
    return std::nullopt;
}
}  // namespace

QString clave_programa()
{
    return kRaizOrvandel + doy_nombre_programa();
}

void graba_string(const QString& nombre, const QString& valor)
{
    Registry registro;
    if (registro.OpenKey(clave_programa(), true))
        registro.WriteString(nombre, valor);
}

void graba_entero(const QString& nombre, int valor)
{
    Registry registro;
    if (registro.OpenKey(clave_programa(), true))
        registro.WriteInteger(nombre, valor);
}

QString lee_string(const QString& nombre)
{
    Registry registro;
    if (!registro.OpenKey(clave_programa(), false))
        return {};
    return leo_texto(registro, nombre);
}

void lee_entero(const QString& nombre, int& valor)
{
    valor = 0;
    Registry registro;
    if (!registro.KeyExists(clave_programa()) || !registro.OpenKey(clave_programa(), false))
        return;
    if (const std::optional<qint32> leido = registro.ReadInteger(nombre))
        valor = *leido;
    else
        registro.WriteInteger(nombre, 0);
}

QString lee_ini(const QString& archivo, const QString& seccion, const QString& clave)
{
    const QString cache = archivo.isEmpty() ? doy_nombre_programa() : nombre_base(archivo);
    Registry registro;
    if (registro.OpenKey(kRaizOrvandel + cache + QLatin1String("\\Ini\\") + seccion, true)) {
        if (!registro.ValueExists(clave))
            registro.WriteString(clave, QString());
        else if (const QString guardado = leo_texto(registro, clave); !guardado.isEmpty())
            return guardado;
    }
    const QString ruta = elijo_archivo_ini(archivo);
    if (!QFileInfo(ruta).isFile())
        return {};
    const std::optional<QString> valor = busco_valor_ini(lineas_archivo(ruta), seccion, clave);
    if (!valor)
        return {};
    // Fails with the store's write error when the cache key could not be opened.
    registro.WriteString(asciiUpper(clave), *valor);
    return *valor;
}

QString doy_campo(const QString& texto, int n, QChar separador, bool recortar)
{
    if (texto.isEmpty())
        return {};
    QString marcado = texto;
    bool entre_comillas = false;
    for (QChar& c : marcado) {
        if (c == QLatin1Char('"'))
            entre_comillas = !entre_comillas;
        if (c == separador && !entre_comillas)
            c = QLatin1Char('|');
    }
    const QStringList piezas = marcado.split(QLatin1Char('|'));
    if (n < 1 || n > piezas.size())
        return {};
    QString pieza = piezas[n - 1];
    pieza.remove(QLatin1Char('"'));
    return recortar ? recorto(pieza) : pieza;
}

QString relleno_ceros(const QString& texto)
{
    QString resultado = texto;
    resultado.replace(QLatin1Char(' '), QLatin1Char('0'));
    return resultado;
}

QString doy_nombre_pc()
{
    char nombre[256] = {0};
    if (::gethostname(nombre, sizeof nombre - 1) != 0)
        return {};
    return asciiUpper(QString::fromLocal8Bit(nombre).left(15));
}

QString doy_directorio_windows()
{
    const QString propio = qEnvironmentVariable("ORVANDEL_SYSCONFDIR");
    return propio.isEmpty() ? QStringLiteral("/etc") : propio;
}

namespace {
// Worked out once: after the program file is replaced while it runs (an
// upgrade), /proc/self/exe no longer names it.
const QString& nombre_programa_al_inicio()
{
    static const QString nombre = nombre_base(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath());
    return nombre;
}
// At start-up, before any setting is read or written.
[[maybe_unused]] const QString& kLeidoAlInicio = nombre_programa_al_inicio();
}  // namespace

QString doy_nombre_programa()
{
    return nombre_programa_al_inicio();
}
