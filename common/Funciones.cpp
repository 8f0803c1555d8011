#include "Funciones.h"
#include "DatabaseError.h"
#include "Dialogs.h"

#include <QStringList>

QString texto_error(const std::exception& error)
{
    if (const auto* database = dynamic_cast<const EDatabaseError*>(&error))
        return database->message();
    return QString::fromLocal8Bit(error.what());
}

void mensaje_error(const QString& mensaje)
{
    dialogs().errorBox(mensaje);
}

QStringList lineas_error_sistema(const QString& formulario, const QString& descripcion, const std::exception* error,
                                 const QString& otros_datos)
{
    QStringList lines;
    lines << QStringLiteral("Formulario: ") + formulario;
    lines << QStringLiteral("Descripción: ") + descripcion;
    if (error)
        lines << QStringLiteral("Error: ") + texto_error(*error);
    lines << QString();
    lines << QStringLiteral("Otros Datos: ") + otros_datos;
    return lines;
}

void muestro_error_sistema(const QString& formulario, const QString& descripcion, const std::exception* error,
                           const QString& otros_datos)
{
    dialogs().reportWindow(QStringLiteral("Error de sistema"),
                           lineas_error_sistema(formulario, descripcion, error, otros_datos));
}
