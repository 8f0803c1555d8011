#pragma once
// Workstation services of the library: error dialogs, per-user settings,
// INI values, delimited text and system names.
#include <QString>
#include <exception>

class TOrvQuery;

void mensaje_error(const QString& mensaje);
// The "Error de sistema" report window; error may be nullptr.
void muestro_error_sistema(const QString& formulario, const QString& descripcion, const std::exception* error,
                           const QString& otros_datos);
// The lines that window shows, in order.
QStringList lineas_error_sistema(const QString& formulario, const QString& descripcion, const std::exception* error,
                                 const QString& otros_datos);
// The text of a caught error as the user should read it.
QString texto_error(const std::exception& error);

// Per-user settings of the running program, under this key of the store.
QString clave_programa();
void graba_string(const QString& nombre, const QString& valor);
void graba_entero(const QString& nombre, int valor);
QString lee_string(const QString& nombre);
void lee_entero(const QString& nombre, int& valor);

// A configuration value from the registry cache or the INI file.
QString lee_ini(const QString& archivo, const QString& seccion, const QString& clave);

// Piece n (from 1) of a quote-aware delimited text.
QString doy_campo(const QString& texto, int n, QChar separador, bool recortar);
QString relleno_ceros(const QString& texto);
QString doy_nombre_pc();
QString doy_directorio_windows();
// The running program's file name without folder and extension.
QString doy_nombre_programa();

// "$" and U+00A0 to U+00FF (but the soft hyphen) as numeric character references.
QString codifico_html(const QString& texto);

enum : int {
    rfReplaceAll = 1,
    rfIgnoreCase = 2,
};
// Replaces patron by nuevo in texto; flags: rfReplaceAll, rfIgnoreCase (ASCII letters).
QString reemplazo(const QString& texto, const QString& patron, const QString& nuevo, int flags);

// Widens a text column in the query's dialect; shows the database's message on failure.
bool amplio_campo(const QString& tabla, const QString& campo, int largo, TOrvQuery& consulta);
