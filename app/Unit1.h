#pragma once
// The main window: it opens the three databases at start-up, lists the
// documents of the last search and passes the user's commands to its model.
#include "DBobj.h"
#include "DateTime.h"
#include "modelo_lumo.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QMenu;
class QModelIndex;
class QStyleOptionViewItem;
class QTreeWidgetItem;
class Tfrmerrores;

namespace Ui { class TForm1; }

class TForm1 : public QWidget {
    Q_OBJECT

    // The invoicing, warehouse and customs connections of the whole run, which
    // db_fact, db_depo and db_aduana name. Declared before the model, whose
    // queries run on them, so that they outlive it.
    std::unique_ptr<DBConn> conexion_fact_;
    std::unique_ptr<DBConn> conexion_depo_;
    std::unique_ptr<DBConn> conexion_aduana_;

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // Start-up: connections, then the model with its queries and modules. The
    // arguments are the whole command line, program name first. False once the
    // failure has been shown: the program must then end.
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

    // "Buscar": loads the documents of the date range not yet exported, with
    // their lines and the accounting codes found missing.
    void BitBtn2Click();

    // "Generar archivo": writes the ticked error-free documents to the next
    // export file and marks them exported, exactly once; they then leave the list.
    void btnGenerarArchivoClick();
    // Settles an export that a crash or a lost connection left unsettled, and
    // says what was done.
    void recupero_exportacion();

    // "Ver Errores" or a double-click on a row: the errors of the document the user is on,
    // where the codes typed are stored and the errors they fix dropped.
    void VerErrores1Click();
    // "Modificar Codigo": shows and changes the customer code of the document the user is on.
    void ModificarCodigo1Click();
    // "Configuracion": the settings window.
    void btnConfiguracionClick();

    // The search, the documents it found and the code lookups; made at start-up.
    std::unique_ptr<TModeloLumo> modelo;
    // The mark written on exported documents: 1 for the whole run, not the file number.
    int id_exportacion = 0;
    // The export file's bytes on their way to the file: each record is
    // appended as it is built, and handed to the file a piece at a time.
    QByteArray archivo;

private:
    void habilito_comandos(bool habilitados);
    // After a command, the focus goes where the user works next: the list, on
    // its first row unless another is current, when it has rows; otherwise
    // "Desde", to start the next search.
    void enfoco_siguiente();
    // Runs refresco, which refills docs after a code edit. A row keeps showing
    // the same document then, so the user stays on the row he was on.
    void refresco_en_la_fila(const std::function<void()>& refresco);
    // muestro_documentos at the end of a command: a failure is shown, not thrown out of the slot.
    void refresco_lista(TCodigosComando& codigos);
    // The documents of the ticked rows that have no errors, in row order.
    QVector<TDocumento*> doy_documentos_a_exportar() const;
    // Takes the documents, in collection order, out of the collection and their rows out of the list.
    void quito_documentos(const QVector<TDocumento*>& quitados);
    // Opens a connection of the whole run into conexion and the process-wide db.
    bool conecto(std::unique_ptr<DBConn>& conexion, DBConn*& db, const TDBParameters& parametros,
                 const QString& nombre, const QString& mensaje);
    bool creo_modelo();
    void docsContextMenu(const QPoint& punto);
    // The document of the row of docs the user is on, or nullptr.
    TDocumento* documento_actual() const;
    // Stores the typed codes; avisos receives why each error that stays was not fixed.
    void guardo_codigos(const Tfrmerrores& ventana, const TDocumento& documento, QStringList& avisos);

    std::unique_ptr<Ui::TForm1> ui;
    QMenu* pop = nullptr;
};
