#include "exportacion_lumo.h"

#include "AtomicFile.h"
#include "FileLock.h"
#include "Funciones.h"
#include "OrvQuery.h"
#include "Registry.h"
#include "Transaction.h"
#include "archivo_lumo.h"
#include "diario_exportacion.h"
#include "registros_lumo.h"
#include "resultado_exportacion.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <limits>
#include <optional>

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
// The file after the last one must still have a number that can be stored.
constexpr int kUltimoNumero = std::numeric_limits<int>::max() - 1;

// How an export left unsettled was settled.
enum class Desenlace {
    Nada,            // it had ended; only its record was left
    Completada,      // its file was moved to its final name
    NumeroGuardado,  // its file stood at its final name; the file number was stored
    Retirada,        // its file had been placed and taken away; the file number was stored
    Perdida,         // its file is at neither name, and whether it reached the final one is not known
    Devuelta,        // its file was removed before it reached a final name: its marks were taken back
    Descartada,      // it had not committed: its file was dropped
    Deshecha,        // the same, and its own marks, which its tables had kept, were undone
};

struct TAsiento {
    Desenlace desenlace = Desenlace::Nada;
    TAvanceExportacion avance;
};

FileLock tomo_cerrojo()
{
    FileLock cerrojo(ruta_cerrojo_exportacion());
    if (!cerrojo.held())
        throw EArchivoError(QStringLiteral("No se pudo tomar el cerrojo de la exportacion ")
                            + ruta_cerrojo_exportacion() + QStringLiteral(": ") + cerrojo.errorString());
    return cerrojo;
}

// Copies of the program with settings of their own share the output folder:
// they take turns by a lock there, which its holder removes on leaving. Where
// the folder's file system offers no locks (some network mounts) they go on
// without: no file is ever placed over another, and a name taken after the
// commit sends the file to the next free one. Without the folder itself there
// is nothing to take turns on, and writing there says why.
std::optional<FileLock> tomo_cerrojo_carpeta(const QString& destino)
{
    const QString carpeta = QFileInfo(destino).absolutePath();
    if (!QFileInfo(carpeta).isDir())
        return std::nullopt;
    const QString ruta = carpeta + QStringLiteral("/.LUMO.lock");
    std::optional<FileLock> cerrojo(std::in_place, ruta, FileLock::File::Removed);
    if (cerrojo->unsupported())
        return std::nullopt;
    if (!cerrojo->held())
        throw EArchivoError(QStringLiteral("No se pudo tomar el cerrojo ") + ruta + QStringLiteral(" de la carpeta del archivo ")
                            + destino + QStringLiteral(": ") + cerrojo->errorString());
    return cerrojo;
}

// The next file's number as stored: none, or 0, counts as 1. Nothing when the
// setting holds anything but a number from 1 to kUltimoNumero; guardado then
// says what it holds.
std::optional<int> numero_archivo_guardado(QString* guardado = nullptr)
{
    Registry registro;
    const QString clave = clave_programa();
    if (!registro.KeyExists(clave) || !registro.OpenKey(clave, false) || !registro.ValueExists(kNumeroArchivo))
        return 1;
    const std::optional<qint32> numero = registro.ReadInteger(kNumeroArchivo);
    if (numero && *numero == 0)
        return 1;
    if (numero && *numero >= 1 && *numero <= kUltimoNumero)
        return *numero;
    if (guardado)
        *guardado = numero ? QStringLiteral("el numero ") + QString::number(*numero)
                           : QStringLiteral("el texto \"") + registro.ReadString(kNumeroArchivo).value_or(QString())
                                 + QLatin1Char('"');
    return std::nullopt;
}

int leo_numero_archivo()
{
    QString guardado;
    const std::optional<int> numero = numero_archivo_guardado(&guardado);
    if (!numero)
        throw Exception(QStringLiteral("El ajuste ") + kNumeroArchivo + QStringLiteral(" (el numero del proximo archivo) guarda ")
                        + guardado + QStringLiteral(", no un numero de 1 a ") + QString::number(kUltimoNumero)
                        + QStringLiteral(": corrijalo en Configuracion. No se genero ningun archivo."));
    return *numero;
}

// True when the number had not been advanced past the file yet.
bool avanzo_numero_archivo(int numero)
{
    const std::optional<int> guardado = numero_archivo_guardado();
    if (guardado && *guardado > numero)
        return false;
    graba_entero(kNumeroArchivo, numero + 1);
    return true;
}

// 128 random bits: no other export, of any copy on any machine, has them.
QString nueva_identidad()
{
    quint32 bits[4];
    QRandomGenerator::system()->fillRange(bits);
    QString identidad;
    for (const quint32 parte : bits)
        identidad += QStringLiteral("%1").arg(parte, 8, 16, QLatin1Char('0'));
    return identidad;
}

// The pending file's suffix, drawn as mkstemp draws its own.
QString sufijo_pendiente()
{
    static const QString kLetras = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString sufijo;
    for (int i = 0; i < 6; ++i)
        sufijo += kLetras.at(int(QRandomGenerator::system()->bounded(quint32(kLetras.size()))));
    return sufijo;
}

// A positive value, so the search takes the documents for exported, and
// other than 1, so that no other copy's marks carry it.
int sello_de(const QString& identidad)
{
    return 2 + int(identidad.left(8).toUInt(nullptr, 16) % quint32(kUltimoNumero - 1));
}

// The file written on a thread of its own, so that the server marks the
// documents meanwhile; it is complete and synced before anything commits.
class TEscrituraEnCurso {
public:
    TEscrituraEnCurso(const TExportacion::TEscritor& escribo, TArchivoPendiente& archivo)
        : hilo_(std::async(std::launch::async, [&escribo, &archivo] {
              escribo([&archivo](const QByteArray& pieza) { archivo.agrego(pieza); });
              archivo.cierro();
          }))
    {
    }
    ~TEscrituraEnCurso() { espero_fin(); }
    TEscrituraEnCurso(const TEscrituraEnCurso&) = delete;
    TEscrituraEnCurso& operator=(const TEscrituraEnCurso&) = delete;

    // Waits for the file, pulsing meanwhile; raises what writing it raised,
    // once.
    void espero(const std::function<void()>& pulso)
    {
        if (!hilo_.valid())
            return;
        while (hilo_.wait_for(kEsperaPulso) != std::future_status::ready)
            pulso();
        hilo_.get();
    }
    // Waits for the writing to stop, whatever became of it.
    void espero_fin()
    {
        if (hilo_.valid())
            hilo_.wait();
    }

private:
    static constexpr std::chrono::milliseconds kEsperaPulso{10};
    std::future<void> hilo_;
};

void descarto(const TDiarioExportacion& diario)
{
    TArchivoPendiente(diario.destino, diario.pendiente).descarto();
    borro_diario_exportacion();
}

// The record names the output folder's file of its number, and that name with
// a six-character suffix for the pending file; anything else is no file of an
// export of this program.
bool rutas_de_la_carpeta(const TDiarioExportacion& diario, const TAvanceExportacion& avance)
{
    const QString directorio = lee_string(QStringLiteral("DIRECTORIO"));
    if (diario.numero < 1 || diario.numero > kUltimoNumero || diario.destino != nombre_archivo_lumo(directorio, diario.numero)
        || avance.numero < diario.numero || avance.numero > kUltimoNumero
        || avance.final != nombre_archivo_lumo(directorio, avance.numero))
        return false;
    const QRegularExpression pendiente(QStringLiteral("^") + QRegularExpression::escape(diario.destino)
                                       + QStringLiteral("\\.[A-Za-z0-9]{6}$"));
    return pendiente.match(diario.pendiente).hasMatch();
}

// The record is moved aside, so that it holds no export up; what the user must know.
QString aparto(const QString& motivo, const QString& que_hacer)
{
    return motivo + QStringLiteral(" No se toco ningun archivo ni ninguna marca. El registro se aparto como ")
           + aparto_diario_exportacion() + QStringLiteral(" y las exportaciones siguen. ") + que_hacer;
}

// What the user reads when the database cannot say whether an export
// committed; nothing was touched.
QString sin_asiento(const TDiarioExportacion& diario, const QString& porque, const QString& que_hacer)
{
    return QStringLiteral("no se sabe si la base de datos registro sus marcas de exportado: ") + porque
           + QStringLiteral(". No se toco ningun archivo ni ninguna marca: el archivo ") + diario.pendiente
           + QStringLiteral(" espera a que se sepa. ") + que_hacer + QStringLiteral(" Despues vuelva a iniciar el programa.");
}

// Recovery takes the table as it stands: it never makes it, and never writes
// to it before it is checked.
void reviso_tabla_para_asiento(TOrvQuery& consulta, const TDiarioExportacion& diario)
{
    const TFallaTablaResultados falla = reviso_tabla_resultados(consulta);
    if (falla.falla.isEmpty())
        return;
    throw Exception(sin_asiento(diario, falla.falla,
                                QStringLiteral("Un administrador de la base de datos debe ejecutar: ") + falla.arreglo
                                    + QStringLiteral(".")
                                    + (falla.existe ? QString()
                                                    : QStringLiteral(" Si la tabla se borro despues de esa exportacion, mejor "
                                                                     "restaurarla desde una copia de seguridad de la base de datos, "
                                                                     "que guarda la fila de esa exportacion."))));
}

// The row made before the export is gone: what is known, and the statements
// that record by hand what an administrator finds out.
QString sin_resultado(TOrvQuery& consulta, const TDiarioExportacion& diario)
{
    const QVector<std::optional<int>> marcas = leo_marcas(consulta, diario.documentos);
    const auto marcados = std::count_if(marcas.cbegin(), marcas.cend(), esta_marcado);
    const int documentos = int(diario.documentos.size());
    return sin_asiento(
        diario,
        QStringLiteral("la tabla explumoexp no tiene la fila de esa exportacion (identidad ") + diario.identidad
            + QStringLiteral("), asi que se vacio o se volvio a crear despues de que empezo"),
        QStringLiteral("De sus ") + QString::number(documentos) + QStringLiteral(" documentos, ") + QString::number(marcados)
            + QStringLiteral(" figuran hoy como exportados. Si se puede, restaure la tabla explumoexp desde una copia de "
                             "seguridad de la base de datos; si no, un administrador de la base de datos debe registrar lo "
                             "que paso: si esos documentos los marco esa exportacion, ejecute: ")
            + sentencia_resultado(consulta, diario.identidad, diario.destino, diario.numero, documentos).join(QLatin1Char(' '))
            + QStringLiteral("; si no, ejecute: ")
            + sentencia_resultado(consulta, diario.identidad, diario.destino, diario.numero, 0).join(QLatin1Char(' '))
            + QStringLiteral("."));
}

// The pending file goes to the final name noted, never over anything: when
// that is taken, by another copy or a person, to the next free number; where
// the folder can neither rename without replacing nor link, by copying its
// bytes. The first try and each new name or way are noted before they are
// tried, so that recovery goes on from there and knows that a pending file
// gone since may have reached a final name; the file is noted once it stands
// there whole.
// reanudo: a copy begun there before a crash may stand at the final name.
void coloco(const TDiarioExportacion& diario, TAvanceExportacion& avance, bool reanudo)
{
    if (!avance.anotado) {
        grabo_avance_exportacion(diario, avance);
        avance.anotado = true;
    }
    for (;;) {
        const int error = avance.copia ? copyWithoutReplacing(diario.pendiente, avance.final, reanudo)
                                       : moveWithoutReplacing(diario.pendiente, avance.final);
        reanudo = false;
        if (error == 0)
            break;
        if (error == EOPNOTSUPP && !avance.copia) {
            avance.copia = true;
        } else if (error == EEXIST && avance.numero < kUltimoNumero) {
            ++avance.numero;
            avance.final = nombre_archivo_lumo(lee_string(QStringLiteral("DIRECTORIO")), avance.numero);
        } else {
            throw EArchivoError(QStringLiteral("No se pudo mover el archivo ") + diario.pendiente + QStringLiteral(" a ")
                                + avance.final + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
        }
        grabo_avance_exportacion(diario, avance);
    }
    syncFolderOf(avance.final);
    paso(PasoExportacion::Colocado);
    avance.colocado = true;
    grabo_avance_exportacion(diario, avance);
    if (avance.copia) {
        QFile::remove(diario.pendiente);
        syncFolderOf(diario.pendiente);
    }
}

// The export's row decides, once the table can be trusted to say. Exported:
// its marks stay (carrying the final mark from now on) and its file goes to a
// final name, or stands there, or was taken from there, since only the export
// moves it. Given up: its transaction rolled back, or, where a table cannot
// roll back, its own marks carry its sello.
TAsiento asiento(TOrvQuery& consulta, OdbcConnection& conexion, const TDiarioExportacion& diario,
                 TAvanceExportacion avance)
{
    reviso_tabla_para_asiento(consulta, diario);
    switch (doy_resultado_exportacion(consulta, diario.identidad, diario.fila_en_curso)) {
    case ResultadoExportacion::Desconocida:
        throw Exception(sin_resultado(consulta, diario));
    case ResultadoExportacion::Abandonada: {
        const int deshechas = diario.sello != 0 ? deshago_marcas(consulta, diario.documentos, diario.sello) : 0;
        descarto(diario);
        return {deshechas > 0 ? Desenlace::Deshecha : Desenlace::Descartada, avance};
    }
    case ResultadoExportacion::Exportada:
        break;
    }
    if (diario.sello != 0)
        cambio_marcas(consulta, diario.documentos, diario.sello, diario.marca);
    const bool pendiente = pathTaken(diario.pendiente);
    // The export notes its first try at a final name before it makes it (a
    // record of the previous version did not): a pending file gone with no
    // note was removed by someone else and never reached the accounting
    // system, so its documents are exported again.
    if (!pendiente && !avance.anotado && diario.fila_en_curso) {
        Transaction transaccion(conexion);
        deshago_marcas(consulta, diario.documentos, diario.marca);
        devuelvo_resultado_exportacion(consulta, diario.identidad);
        transaccion.commit();
        borro_diario_exportacion();
        return {Desenlace::Devuelta, avance};
    }
    Desenlace desenlace;
    if (pendiente && !avance.colocado) {
        coloco(diario, avance, avance.copia && pathTaken(avance.final));
        desenlace = Desenlace::Completada;
    } else {
        // A copy that reached its final name leaves a pending file to remove.
        if (pendiente) {
            QFile::remove(diario.pendiente);
            syncFolderOf(diario.pendiente);
        }
        // Moved, and the note of it lost in a crash: it is there all the same.
        const bool en_su_lugar = pathTaken(avance.final) && (avance.colocado || !avance.copia);
        if (en_su_lugar)
            syncFolderOf(avance.final);
        desenlace = en_su_lugar ? Desenlace::NumeroGuardado : avance.colocado ? Desenlace::Retirada : Desenlace::Perdida;
    }
    const bool avanzado = avanzo_numero_archivo(avance.numero);
    if (desenlace == Desenlace::Perdida)
        return {desenlace, avance};
    borro_diario_exportacion();
    if (desenlace == Desenlace::NumeroGuardado && !avanzado)
        desenlace = Desenlace::Nada;
    return {desenlace, avance};
}

// Where the final name was taken after the commit.
QString otro_nombre(const TDiarioExportacion& diario, const TAvanceExportacion& avance)
{
    if (avance.final == diario.destino)
        return {};
    return QStringLiteral(" El nombre ") + diario.destino
           + QStringLiteral(" ya estaba ocupado cuando se registraron las marcas (lo tomo otra copia del programa o una persona): "
                            "el archivo se guardo como ")
           + avance.final + QStringLiteral(".");
}

QString explico(const TAsiento& asentado, const TDiarioExportacion& diario)
{
    const QString anterior = QStringLiteral("La exportacion anterior quedo sin terminar. ");
    const TAvanceExportacion& avance = asentado.avance;
    switch (asentado.desenlace) {
    case Desenlace::Nada:
        return {};
    case Desenlace::Completada:
        return anterior + QStringLiteral("La base de datos registro sus marcas de exportado: se completo el archivo ")
               + avance.final + QStringLiteral(".") + otro_nombre(diario, avance);
    case Desenlace::NumeroGuardado:
        return QStringLiteral("Se guardo el numero del proximo archivo, que habia quedado sin guardar despues de generar el archivo ")
               + avance.final + QStringLiteral(".");
    case Desenlace::Retirada:
        return anterior + QStringLiteral("La base de datos registro sus marcas de exportado y se genero el archivo ")
               + avance.final
               + QStringLiteral(", que ya no esta en la carpeta (lo tomo el sistema contable o alguien lo saco de alli). "
                                "Sus documentos quedan como exportados y se guardo el numero del proximo archivo.");
    case Desenlace::Perdida:
        return aparto(anterior
                          + QStringLiteral("La base de datos registro sus marcas de exportado, pero su archivo no esta "
                                           "ni con su nombre pendiente ")
                          + diario.pendiente + QStringLiteral(" ni con su nombre final ") + avance.final
                          + QStringLiteral(": no se sabe si el sistema contable lo tomo de ") + avance.final
                          + QStringLiteral(" o si alguien lo borro antes de que llegara alli. Sus ")
                          + QString::number(diario.documentos.size())
                          + QStringLiteral(" documentos quedan marcados como exportados."),
                      QStringLiteral("El registro apartado nombra esos documentos: si el sistema contable no los importo, "
                                     "hay que quitarles la marca de exportado (id_exportacion) y volver a buscarlos."));
    case Desenlace::Devuelta:
        return anterior + QStringLiteral("Su archivo ") + diario.pendiente
               + QStringLiteral(" se borro de la carpeta antes de llegar a su nombre final ") + avance.final
               + QStringLiteral(", asi que el sistema contable no lo recibio: se quitaron las marcas de exportado de sus ")
               + QString::number(diario.documentos.size())
               + QStringLiteral(" documentos, que se pueden volver a buscar y exportar.");
    case Desenlace::Descartada:
        return anterior + QStringLiteral("La base de datos no registro sus marcas de exportado: el archivo ")
               + diario.destino + QStringLiteral(" no se genero y ningun documento quedo marcado por esa exportacion.");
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
        borro_diarios_a_medias();
        std::optional<TDiarioExportacion> diario;
        TAvanceExportacion avance;
        try {
            diario = leo_diario_exportacion();
            if (diario)
                avance = leo_avance_exportacion(*diario);
        } catch (const EDiarioDanado& error) {
            return aparto(texto_error(error) + QStringLiteral(": no se sabe que archivo ni que documentos eran los de esa exportacion."),
                          QStringLiteral("Si en la carpeta de salida quedo un archivo LUMO con un punto y seis letras o numeros "
                                         "despues de \".txt\", no lo borre ni lo renombre: consulte a soporte con el registro "
                                         "apartado, que la base de datos dira en la tabla explumoexp si esa exportacion se registro."));
        }
        if (!diario)
            return {};
        if (!rutas_de_la_carpeta(*diario, avance))
            return aparto(QStringLiteral("El registro de la exportacion en curso nombra los archivos ") + diario->destino
                              + QStringLiteral(" y ") + diario->pendiente + QStringLiteral(", que no son de la carpeta de salida ")
                              + lee_string(QStringLiteral("DIRECTORIO")) + QStringLiteral("."),
                          QStringLiteral("Si cambio la carpeta de salida despues de esa exportacion, vuelva a ponerla en "
                                         "Configuracion, devuelva el registro apartado a su nombre ")
                              + ruta_diario_exportacion() + QStringLiteral(" y vuelva a iniciar el programa."));
        const std::optional<FileLock> cerrojo = tomo_cerrojo_carpeta(diario->destino);
        return explico(asiento(consulta_, conexion_, *diario, avance), *diario);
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
    const TDiarioExportacion diario = preparo_diario(directorio, documentos, marca);
    const std::optional<FileLock> cerrojo_carpeta = tomo_cerrojo_carpeta(diario.destino);
    // Creating a table would end the marks' transaction.
    aseguro_tabla_resultados(consulta_);
    // The row comes before the record, so that a record always has one.
    abro_resultado_exportacion(consulta_, diario.identidad, diario.destino, diario.numero);
    grabo_diario_exportacion(diario);
    TArchivoPendiente archivo(diario.destino, diario.pendiente);
    try {
        paso(PasoExportacion::ArchivoPendiente);
        archivo.creo();
    } catch (const std::exception&) {
        // A file already at the pending name is not this export's.
        borro_diario_exportacion();
        throw;
    }
    std::optional<TEscrituraEnCurso> escritura;
    try {
        paso(PasoExportacion::ArchivoCreado);
        escritura.emplace(escribo, archivo);
        // A mark on a table that cannot roll back would stand while the file
        // may still fail: there the file comes first.
        if (diario.sello != 0)
            escritura->espero([this] { pulso(); });
    } catch (const std::exception&) {
        descarto(diario);
        throw;
    }

    bool confirmando = false;
    try {
        Transaction transaccion(conexion_);
        marco_documentos(diario);
        escritura->espero([this] { pulso(); });
        confirmando = true;
        transaccion.commit();
        paso(PasoExportacion::Confirmacion);
    } catch (const std::exception& error) {
        escritura->espero_fin();
        if (!confirmando)
            deshago_exportacion(diario, texto_error(error));
        return asiento_sin_confirmacion(diario, texto_error(error));
    }
    return termino(diario);
}

TDiarioExportacion TExportacion::preparo_diario(const QString& directorio, QVector<TMarcaDocumento> documentos,
                                                int marca)
{
    const int numero = leo_numero_archivo();
    // Where the marks roll back, their own conditions find another copy's
    // marks and nothing is undone by hand: the earlier values are only read
    // where a table keeps its changes.
    const bool sin_transacciones = hay_tablas_sin_transacciones(consulta_, documentos);
    if (sin_transacciones) {
        const QVector<std::optional<int>> anteriores = leo_marcas(consulta_, documentos, [this] { pulso(); });
        for (qsizetype i = 0; i < documentos.size(); ++i) {
            documentos[i].anterior = anteriores[i];
            if (esta_marcado(anteriores[i]))
                throw Exception(kOtraCopia);
        }
    }
    TDiarioExportacion diario;
    diario.identidad = nueva_identidad();
    diario.destino = nombre_archivo_lumo(directorio, numero);
    diario.pendiente = diario.destino + QLatin1Char('.') + sufijo_pendiente();
    diario.numero = numero;
    diario.marca = marca;
    diario.sello = sin_transacciones ? sello_de(diario.identidad) : 0;
    diario.documentos = documentos;
    return diario;
}

void TExportacion::marco_documentos(const TDiarioExportacion& diario)
{
    const int marca = diario.sello != 0 ? diario.sello : diario.marca;
    for (const QVector<TMarcaDocumento>& tanda : tandas_de_marcas(diario.documentos)) {
        if (marco_tanda(consulta_, tanda, marca) != MarcaTanda::Todos)
            throw Exception(kOtraCopia);
        paso(PasoExportacion::Marca);
        pulso();
    }
    salvo_resultado_exportacion(consulta_, diario.identidad, int(diario.documentos.size()));
}

// Only rows carrying this export's sello are its own: another copy's marks,
// whatever their value, are never touched.
void TExportacion::deshago_exportacion(const TDiarioExportacion& diario, const QString& causa)
{
    try {
        if (diario.sello != 0)
            deshago_marcas(consulta_, diario.documentos, diario.sello);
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
    TAsiento asentado;
    try {
        asentado = asiento(consulta_, conexion_, diario, leo_avance_exportacion(diario));
    } catch (const std::exception& otro) {
        throw Exception(causa + QStringLiteral("\nNo se sabe si la base de datos registro las marcas de exportado (")
                        + texto_error(otro)
                        + QStringLiteral("). Antes de la proxima exportacion, o al volver a iniciar el programa, el archivo ")
                        + diario.destino + QStringLiteral(" se completara o se descartara segun lo que diga la base de datos."));
    }
    if (asentado.desenlace == Desenlace::Descartada || asentado.desenlace == Desenlace::Deshecha)
        throw Exception(causa + QStringLiteral("\nLa base de datos no registro las marcas de exportado: no se genero el archivo ")
                        + diario.destino + QStringLiteral("."));
    if (asentado.desenlace != Desenlace::Completada)
        throw Exception(causa + QStringLiteral("\n") + explico(asentado, diario));
    return {true, true, asentado.avance.final,
            {QStringLiteral("La base de datos no respondio al confirmar las marcas de exportado (") + causa
             + QStringLiteral("), pero las registro: se genero el archivo ") + asentado.avance.final + QStringLiteral(".")
             + otro_nombre(diario, asentado.avance)}};
}

// The marks are committed: the documents are exported whatever fails from here on.
TResultadoExportacion TExportacion::termino(const TDiarioExportacion& diario)
{
    TResultadoExportacion resultado{true, false, diario.destino, {}};
    // Nothing is noted yet: the file goes to the record's final name.
    TAvanceExportacion avance{diario.destino, diario.numero};
    try {
        paso(PasoExportacion::NombreFinal);
        if (diario.sello != 0)
            cambio_marcas(consulta_, diario.documentos, diario.sello, diario.marca);
        coloco(diario, avance, false);
    } catch (const std::exception& error) {
        resultado.avisos << texto_error(error) + QStringLiteral("\nLos documentos quedaron marcados como exportados: el archivo ")
                                + diario.pendiente + QStringLiteral(" pasara a llamarse ") + avance.final
                                + QStringLiteral(", o el primer nombre libre despues de ese, antes de la proxima exportacion "
                                                 "o al volver a iniciar el programa.");
        return resultado;
    }
    resultado.generado = true;
    resultado.archivo = avance.final;
    const QString aviso = otro_nombre(diario, avance).trimmed();
    if (!aviso.isEmpty())
        resultado.avisos << aviso;
    try {
        paso(PasoExportacion::NumeroArchivo);
        graba_entero(kNumeroArchivo, avance.numero + 1);
    } catch (const std::exception& error) {
        resultado.avisos << QStringLiteral("Se genero el archivo ") + avance.final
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
