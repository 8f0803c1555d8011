#include "exportacion_lumo.h"

#include "FileLock.h"
#include "Funciones.h"
#include "OrvQuery.h"
#include "Transaction.h"
#include "archivo_lumo.h"
#include "diario_exportacion.h"
#include "registros_lumo.h"

#include <limits>

namespace {
std::function<void(PasoExportacion)>& falla_exportacion()
{
    static std::function<void(PasoExportacion)> falla;
    return falla;
}

void paso(PasoExportacion cual)
{
    if (falla_exportacion())
        falla_exportacion()(cual);
}

const QString kNumeroArchivo = QStringLiteral("ID_EXPORTACION");

// How an export left unsettled was settled.
enum class Desenlace {
    Nada,            // it had ended; only its record was left
    Completada,      // its file was moved to its final name
    NumeroGuardado,  // its file stood at its final name; the file number was stored
    Descartada,      // nothing was marked; its file was dropped
    Deshecha,        // some marks, or marks without a file: they were undone and the file dropped
};

FileLock tomo_cerrojo()
{
    FileLock cerrojo(ruta_cerrojo_exportacion());
    if (!cerrojo.held())
        throw EArchivoError(QStringLiteral("No se pudo tomar el cerrojo de la exportacion ")
                            + ruta_cerrojo_exportacion() + QStringLiteral(": ") + cerrojo.errorString());
    return cerrojo;
}

int leo_numero_archivo()
{
    int numero = 0;
    lee_entero(kNumeroArchivo, numero);
    return numero == 0 ? 1 : numero;
}

// True when the number had not been advanced past the file yet.
bool avanzo_numero_archivo(int numero)
{
    if (leo_numero_archivo() > numero)
        return false;
    graba_entero(kNumeroArchivo, numero + 1);
    return true;
}

void descarto(const TDiarioExportacion& diario)
{
    TArchivoPendiente(diario.destino, diario.pendiente).descarto();
    borro_diario_exportacion();
}

// What the database says decides: every document marked, so the export
// committed and its file must stand at its final name.
Desenlace asiento(TOrvQuery& consulta, const TDiarioExportacion& diario)
{
    const bool pendiente = pathTaken(diario.pendiente);
    const bool hay_archivo = pendiente || pathTaken(diario.destino);
    const int marcados = cuento_marcados(consulta, diario.documentos);
    if (marcados == diario.documentos.size() && hay_archivo) {
        if (pendiente)
            TArchivoPendiente(diario.destino, diario.pendiente).confirmo();
        else
            syncFolderOf(diario.destino);
        const bool avanzado = avanzo_numero_archivo(diario.numero);
        borro_diario_exportacion();
        return pendiente ? Desenlace::Completada : avanzado ? Desenlace::NumeroGuardado : Desenlace::Nada;
    }
    if (marcados > 0)
        deshago_marcas(consulta, diario.documentos, diario.marca);
    descarto(diario);
    return marcados == 0 ? Desenlace::Descartada : Desenlace::Deshecha;
}

QString explico(Desenlace desenlace, const TDiarioExportacion& diario)
{
    const QString anterior = QStringLiteral("La exportacion anterior quedo sin terminar. ");
    switch (desenlace) {
    case Desenlace::Nada:
        return {};
    case Desenlace::Completada:
        return anterior + QStringLiteral("Sus documentos figuran como exportados en la base de datos: se completo el archivo ")
               + diario.destino + QStringLiteral(".");
    case Desenlace::NumeroGuardado:
        return QStringLiteral("Se guardo el numero del proximo archivo, que habia quedado sin guardar despues de generar el archivo ")
               + diario.destino + QStringLiteral(".");
    case Desenlace::Descartada:
        return anterior + QStringLiteral("Sus documentos no figuran como exportados en la base de datos: el archivo ")
               + diario.destino + QStringLiteral(" no se genero y se borro su copia pendiente.");
    case Desenlace::Deshecha:
        return anterior + QStringLiteral("El archivo ") + diario.destino
               + QStringLiteral(" no se genero: se quitaron las marcas de exportado que habian quedado en sus documentos.");
    }
    return {};
}

const QString kOtraCopia = QStringLiteral(
    "Otra copia del programa ya exporto alguno de estos documentos. Vuelva a buscar los documentos.");
}  // namespace

void seteo_falla_exportacion(std::function<void(PasoExportacion)> falla)
{
    falla_exportacion() = std::move(falla);
}

TExportacion::TExportacion(TOrvQuery& consulta, OdbcConnection& conexion, std::function<void()> pulso)
    : consulta_(consulta), conexion_(conexion), pulso_(std::move(pulso))
{
}

void TExportacion::pulso() const
{
    if (pulso_)
        pulso_();
}

QString TExportacion::recupero()
{
    const FileLock cerrojo = tomo_cerrojo();
    return recupero_con_cerrojo();
}

QString TExportacion::recupero_con_cerrojo()
{
    try {
        const std::optional<TDiarioExportacion> diario = leo_diario_exportacion();
        return diario ? explico(asiento(consulta_, *diario), *diario) : QString();
    } catch (const std::exception& error) {
        throw Exception(QStringLiteral("La exportacion anterior quedo sin terminar y no se pudo completar ni descartar: ")
                        + texto_error(error));
    }
}

TResultadoExportacion TExportacion::exporto(const QString& directorio, const TEscritor& escribo,
                                            const QVector<TMarcaDocumento>& documentos, int marca)
{
    const FileLock cerrojo = tomo_cerrojo();
    const QString aviso = recupero_con_cerrojo();
    try {
        TResultadoExportacion resultado = exporto_con_cerrojo(directorio, escribo, documentos, marca);
        if (!aviso.isEmpty())
            resultado.avisos.prepend(aviso);
        return resultado;
    } catch (const std::exception& error) {
        throw Exception(aviso.isEmpty() ? texto_error(error) : aviso + QStringLiteral("\n\n") + texto_error(error));
    }
}

TResultadoExportacion TExportacion::exporto_con_cerrojo(const QString& directorio, const TEscritor& escribo,
                                                        const QVector<TMarcaDocumento>& documentos, int marca)
{
    TDiarioExportacion diario = preparo_diario(directorio, documentos, marca);
    paso(PasoExportacion::ArchivoPendiente);
    TArchivoPendiente archivo(diario.destino);
    archivo.creo();
    diario.pendiente = archivo.pendiente();
    grabo_diario_exportacion(diario);
    archivo.conservo();
    try {
        escribo([&archivo](const QByteArray& pieza) { archivo.agrego(pieza); });
        archivo.cierro();
    } catch (const std::exception&) {
        descarto(diario);
        throw;
    }

    QVector<TMarcaDocumento> marcados;
    bool confirmando = false;
    try {
        Transaction transaccion(conexion_);
        for (const QVector<TMarcaDocumento>& tanda : tandas_de_marcas(diario.documentos)) {
            MarcaTanda marcada = MarcaTanda::Parte;
            try {
                marcada = marco_tanda(consulta_, tanda, marca);
            } catch (const std::exception&) {
                // A table that does not roll back (MyISAM) keeps the rows marked before the failure.
                marcados += tanda;
                throw;
            }
            if (marcada != MarcaTanda::Ninguno)
                marcados += tanda;
            if (marcada != MarcaTanda::Todos)
                throw Exception(kOtraCopia);
            paso(PasoExportacion::Marca);
            pulso();
        }
        confirmando = true;
        transaccion.commit();
        paso(PasoExportacion::Confirmacion);
    } catch (const std::exception& error) {
        if (!confirmando)
            deshago_exportacion(diario, marcados, texto_error(error));
        return asiento_sin_confirmacion(diario, texto_error(error));
    }
    return termino(archivo, diario);
}

TDiarioExportacion TExportacion::preparo_diario(const QString& directorio, QVector<TMarcaDocumento> documentos,
                                                int marca)
{
    const int numero = leo_numero_archivo();
    // The number after it could not be stored.
    if (numero == std::numeric_limits<int>::max())
        throw Exception(QStringLiteral("El numero del proximo archivo (") + QString::number(numero)
                        + QStringLiteral(") llego a su limite: no se genero ningun archivo."));
    const QVector<std::optional<int>> anteriores = leo_marcas(consulta_, documentos, [this] { pulso(); });
    for (qsizetype i = 0; i < documentos.size(); ++i) {
        documentos[i].anterior = anteriores[i];
        if (esta_marcado(anteriores[i]))
            throw Exception(kOtraCopia);
    }
    return {nombre_archivo_lumo(directorio, numero), QString(), numero, marca, documentos};
}

// Tables that do not roll back (MyISAM) keep the marks made so far.
void TExportacion::deshago_exportacion(const TDiarioExportacion& diario, const QVector<TMarcaDocumento>& marcados,
                                       const QString& causa)
{
    try {
        deshago_marcas(consulta_, marcados, diario.marca);
        descarto(diario);
    } catch (const std::exception& otro) {
        throw Exception(causa + QStringLiteral("\nNo se genero el archivo ") + diario.destino
                        + QStringLiteral(", pero no se pudieron quitar las marcas de exportado (") + texto_error(otro)
                        + QStringLiteral("): se quitaran antes de la proxima exportacion o al volver a iniciar el programa."));
    }
    throw Exception(causa + QStringLiteral("\nNo se genero el archivo ") + diario.destino
                    + QStringLiteral(" y ningun documento quedo marcado como exportado."));
}

// The commit may have reached the database even though its answer did not arrive.
TResultadoExportacion TExportacion::asiento_sin_confirmacion(const TDiarioExportacion& diario, const QString& causa)
{
    Desenlace desenlace;
    try {
        desenlace = asiento(consulta_, diario);
    } catch (const std::exception& otro) {
        throw Exception(causa + QStringLiteral("\nNo se sabe si la base de datos registro las marcas de exportado (")
                        + texto_error(otro)
                        + QStringLiteral("). Antes de la proxima exportacion, o al volver a iniciar el programa, el archivo ")
                        + diario.destino + QStringLiteral(" se completara o se descartara segun lo que diga la base de datos."));
    }
    if (desenlace != Desenlace::Completada)
        throw Exception(causa + QStringLiteral("\nLa base de datos no registro las marcas de exportado: no se genero el archivo ")
                        + diario.destino + QStringLiteral("."));
    return {true, true, diario.destino,
            {QStringLiteral("La base de datos no respondio al confirmar las marcas de exportado (") + causa
             + QStringLiteral("), pero las registro: se genero el archivo ") + diario.destino + QStringLiteral(".")}};
}

// The marks are committed: the documents are exported whatever fails from here on.
TResultadoExportacion TExportacion::termino(TArchivoPendiente& archivo, const TDiarioExportacion& diario)
{
    TResultadoExportacion resultado{true, false, diario.destino, {}};
    try {
        paso(PasoExportacion::NombreFinal);
        archivo.confirmo();
    } catch (const std::exception& error) {
        resultado.avisos << texto_error(error) + QStringLiteral("\nLos documentos quedaron marcados como exportados: el archivo ")
                                + diario.pendiente + QStringLiteral(" pasara a llamarse ") + diario.destino
                                + QStringLiteral(" antes de la proxima exportacion o al volver a iniciar el programa.");
        return resultado;
    }
    resultado.generado = true;
    try {
        paso(PasoExportacion::NumeroArchivo);
        graba_entero(kNumeroArchivo, diario.numero + 1);
    } catch (const std::exception& error) {
        resultado.avisos << QStringLiteral("Se genero el archivo ") + diario.destino
                                + QStringLiteral(", pero no se pudo guardar el numero del proximo archivo (")
                                + texto_error(error)
                                + QStringLiteral("). Se guardara antes de la proxima exportacion o al volver a iniciar el programa.");
        return resultado;
    }
    try {
        borro_diario_exportacion();
    } catch (const std::exception& error) {
        resultado.avisos << texto_error(error);
    }
    return resultado;
}
