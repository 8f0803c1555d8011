#pragma once
// The main window: it opens the three databases at start-up, lists the
// documents of the last search and answers the code lookups of the export.
#include "DBobj.h"
#include "DateTime.h"
#include "objetos.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class EventPacer;
class TCodigosComando;
class TOrvQuery;
class __impresoras;
class __monedas;
class QMenu;
class QModelIndex;
class QStyleOptionViewItem;
class QTreeWidgetItem;
class QProgressBar;
class Tfrmerrores;

namespace Ui { class TForm1; }

class TForm1 : public QWidget {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up: connections, queries and modules. The arguments are the whole
    // command line, program name first. False once the failure has been shown:
    // the program must then end.
    bool FormCreate(const QStringList& argumentos);

    // The warehouse alias chosen by "/ALIAS_DEPO=alias" among the arguments
    // after the program name; the scan stops at the first empty argument.
    static QString doy_alias_deposito(const QStringList& argumentos);

    // "Desde" on the first day of the month of hoy, "Hasta" on hoy.
    void seteo_fechas_iniciales(TDateTime hoy);

    // Refills docs from documentos: row i shows document i.
    void muestro_documentos();
    // The same within a command, with the names that command has looked up.
    void muestro_documentos(TCodigosComando& codigos);

    // Paints rows of documents with errors on silver.
    void docsCustomDrawItem(QStyleOptionViewItem& option, const QModelIndex& index) const;

    // The indent of a row of docs: 1 marks a document with errors.
    static int sangria(const QTreeWidgetItem* fila);
    static void seteo_sangria(QTreeWidgetItem* fila, int valor);

    // Accounting-code lookups; a text result always has its fixed width.
    QString doy_moneda_lumo(int moneda);
    QString doy_codigo_contable_cliente(const QString& cliente);
    QString doy_ciudad_cliente(const QString& cliente);
    QString doy_direccion_cliente(const QString& cliente);
    QString doy_tipo_documento_cliente(const QString& cliente);
    // The Lumo code of an identity-document type; creates its table when missing.
    QString doy_codigo_tipo_documento(int tipo);
    QString doy_codigo_cliente(const QString& cliente);
    QString doy_codigo_contable_concepto(int concepto);
    QString doy_nombre_concepto(int concepto);
    int doy_codigo_concepto(const QString& nombre);
    int doy_concepto_linea_factura(int factura, int renglon);

    // Code updates: empty when the code was stored, else why it was not, in words.
    QString seteo_codigo_contable_cliente(const QString& cliente, const QString& codigo);
    QString seteo_codigo_contable_concepto(const QString& nombre, const QString& codigo);

    // "Buscar": loads the documents of the date range not yet exported, with
    // their lines and the accounting codes found missing.
    void BitBtn2Click();
    void cargo_facturas(QProgressBar& barra, TDateTime desde, TDateTime hasta, TCodigosComando& codigos,
                        EventPacer& ritmo);
    void cargo_notas(QProgressBar& barra, TDateTime desde, TDateTime hasta, TCodigosComando& codigos,
                     EventPacer& ritmo);

    // "Generar archivo": writes the ticked error-free documents to the next
    // export file and marks them exported, exactly once; they then leave the list.
    void btnGenerarArchivoClick();
    // What of the document has a blank accounting code ("cliente", "tipo de
    // documento", "concepto N").
    QStringList codigos_que_faltan(const TDocumento& documento, TCodigosComando& codigos);
    // Appends the document's header and line records to archivo.
    void exporto_documento(TDocumento* documento, TCodigosComando& codigos);
    // Settles an export that a crash or a lost connection left unsettled, and
    // says what was done.
    void recupero_exportacion();

    // "Ver Errores" or a double-click on a row: the selected document's errors,
    // where the codes typed are stored and the errors they fix dropped.
    void VerErrores1Click();
    // "Modificar Codigo": shows and changes the selected document's customer code.
    void ModificarCodigo1Click();
    // "Configuracion": the settings window.
    void btnConfiguracionClick();

    std::unique_ptr<TOrvQuery> cons;
    std::unique_ptr<TOrvQuery> cons1;
    std::unique_ptr<TOrvQuery> cons2;
    std::unique_ptr<TOrvQuery> cons3;
    std::unique_ptr<TOrvQuery> consDatos;
    std::unique_ptr<TOrvQuery> consGene;
    std::unique_ptr<__impresoras> _impresoras;
    std::unique_ptr<__monedas> _monedas;
    TDocumentos documentos;
    // The mark written on exported documents: 1 for the whole run, not the file number.
    int id_exportacion = 0;
    // The export file's bytes on their way to the file: each record is
    // appended as it is built, and handed to the file a piece at a time.
    QByteArray archivo;
    int nro_id = 0;

private:
    void recorro_documentos(QProgressBar& barra, int tipo_doc, TDateTime desde, TDateTime hasta,
                            TCodigosComando& codigos, EventPacer& ritmo);
    // The lines of the documents from position desde up to hasta.
    void cargo_lineas_facturas(int desde, int hasta, EventPacer& ritmo);
    void cargo_lineas_notas(int desde, int hasta, EventPacer& ritmo);
    void verifico_documento(TDocumento& documento, TCodigosComando& codigos);
    void agrego_error(TDocumento& documento, int tipo, const QString& nombre);
    void avanzo_barra(EventPacer& ritmo, int leidos, int total);
    void habilito_comandos(bool habilitados);
    // muestro_documentos at the end of a command: a failure is shown, not thrown out of the slot.
    void refresco_lista(TCodigosComando& codigos);
    // The documents of the ticked rows that have no errors, in row order.
    QVector<TDocumento*> doy_documentos_a_exportar() const;
    void preparo_exportacion(const QVector<TDocumento*>& exportados, TCodigosComando& codigos);
    // Takes the documents out of the collection and their rows out of the list.
    void quito_documentos(const QVector<TDocumento*>& quitados);
    // A code of nothing but blanks or control characters is no code.
    static bool falta_codigo(const QString& codigo);
    // Every concept bearing the name, in the order the database answers.
    QVector<int> conceptos_con_nombre(const QString& nombre);
    // The declared length of DUA00004.cod_ext_lumo; nothing when it cannot be read.
    std::optional<int> largo_codigo_cliente();
    bool conecto(DBConn*& db, const TDBParameters& parametros, const QString& nombre, const QString& mensaje);
    bool creo_modulos();
    void docsContextMenu(const QPoint& punto);
    // The document of the selected row of docs, or nullptr.
    TDocumento* documento_seleccionado() const;
    // Stores the typed codes; avisos receives why each error that stays was not fixed.
    void guardo_codigos(const Tfrmerrores& ventana, const TDocumento& documento, QStringList& avisos);
    // Empty when the code the export reads for the error is now there, else why not.
    QString guardo_codigo(int tipo, const QString& nombre, const QString& codigo);
    // Drops every error of that kind and exactly that name from every document.
    void borro_errores(int tipo, const QString& nombre);

    std::unique_ptr<Ui::TForm1> ui;
    QMenu* pop = nullptr;
};
