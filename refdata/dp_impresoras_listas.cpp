// Document types, printers, numbering and preprinted numbers into the windows' combos and lists.
#include "dp_impresoras.h"
#include "Funciones.h"

#include <QComboBox>
#include <QTreeWidget>

namespace {
// A list's items change without a redraw until the bracket closes, also when a statement fails.
class ActualizacionLista {
public:
    // Saves whether the list was redrawing before the bracket, so the destructor restores that
    // state instead of forcing redraws on. A list that was already frozen stays frozen.
    explicit ActualizacionLista(QWidget& lista) : lista(lista), habilitada(lista.updatesEnabled())
    {
        lista.setUpdatesEnabled(false);
    }
    // Runs on every exit from the filling method, including when a statement throws inside the
    // loop, so the list is never left without redraws.
    ~ActualizacionLista() { lista.setUpdatesEnabled(habilitada); }
    // A copy would restore the same saved flag a second time, so each list gets exactly one
    // bracket.
    ActualizacionLista(const ActualizacionLista&) = delete;
    ActualizacionLista& operator=(const ActualizacionLista&) = delete;

private:
    QWidget& lista;
    bool habilitada;
};
}  // namespace

// Iterates whatever statement the caller prepared on cons, so preparo must come first. Each row
// adds only its nombre, with no item data, and rows are appended after any items already in the
// combo.
void __impresoras::cargo_combo(QComboBox& combo)
{
    cons->setActive(true);
    while (!cons->Eof()) {
        combo.addItem(cons->FieldByName(QStringLiteral("nombre")).AsString());
        cons->Next();
    }
    // Selects the first name explicitly. An empty result leaves the combo with no current item.
    if (combo.count() > 0)
        combo.setCurrentIndex(0);
}

void __impresoras::cargo_combo_facturas(QComboBox& combo)
{
    // cargo_combo only appends, so without this clear a second load would list every name twice.
    combo.clear();
    cons->preparo(
        {QStringLiteral("select * from IMPR0005 where tipo=") + cons->StrQuoted(QStringLiteral("F"), true, true),
         QStringLiteral("order by codigo")});
    cargo_combo(combo);
}

void __impresoras::cargo_combo_notas(QComboBox& combo)
{
    combo.clear();
    // Rows whose tipo is C or D share one combo, ordered by codigo.
    cons->preparo({QStringLiteral("select * from IMPR0005"),
                   QStringLiteral("where ((tipo=") + cons->StrQuoted(QStringLiteral("C"), true, true)
                       + QStringLiteral(") or (tipo=") + cons->StrQuoted(QStringLiteral("D"), true, true)
                       + QStringLiteral("))"),
                   QStringLiteral("order by codigo")});
    cargo_combo(combo);
}

// The types get their external codes from this list, so a table without the
// column gets it here as it does at the first lookup of a code.
void __impresoras::cargoListaDocumentos(QTreeWidget& lista)
{
    lista.clear();
    const QStringList seleccion = {QStringLiteral("select * from IMPR0005 order by codigo")};
    abro(*cons, seleccion);
    // Checks the opened result's own field names, ignoring letter case. When cod_ext is absent,
    // agrego_codigo_externo adds the column and the statement is reopened.
    if (!cons->dataset()->fieldNames().contains(QStringLiteral("cod_ext"), Qt::CaseInsensitive)) {
        agrego_codigo_externo();
        // The first result was opened before the column existed, so reading cod_ext from it would
        // fail; reopening gives a result that carries it.
        abro(*cons, seleccion);
    }
    while (!cons->Eof()) {
        // Read the whole row first, so a missing column leaves no half-filled row behind.
        const QString nombre = cons->FieldByName(QStringLiteral("nombre")).AsString();
        const QString codExterno = cons->FieldByName(QStringLiteral("cod_ext")).AsString();
        const int codigo = cons->FieldByName(QStringLiteral("codigo")).AsInteger();
        auto* fila = new QTreeWidgetItem(&lista, {nombre, codExterno});
        fila->setData(0, Qt::UserRole, codigo);
        cons->Next();
    }
}

void __impresoras::cargo_lista(QTreeWidget& lista)
{
    // The bracket starts before clear, so clearing and refilling show as a single redraw.
    ActualizacionLista actualizacion(lista);
    lista.clear();
    // Fetched once, before cons is opened on IMPR0001. The printer whose code equals it gets image
    // index 1 and every other printer gets 0.
    const int predeterminada = doy_impresora_de_pc(doy_nombre_pc());
    abro(*cons, {QStringLiteral("select * from IMPR0001")});
    while (!cons->Eof()) {
        const QString nombre = cons->FieldByName(QStringLiteral("nombre")).AsString();
        const int codigo = cons->FieldByName(QStringLiteral("codigo")).AsInteger();
        auto* item = new QTreeWidgetItem(&lista, {nombre});
        item->setData(0, Qt::UserRole, codigo);
        item->setData(0, kRolImagen, codigo == predeterminada ? 1 : 0);
        cons->Next();
    }
}

void __impresoras::cargo_documentos(QTreeWidget& lista, int impresora)
{
    ActualizacionLista actualizacion(lista);
    lista.clear();
    // A printer code of 0 or below leaves the list empty. The clear has already run, so rows from
    // a previously selected printer do not linger.
    if (impresora <= 0)
        return;
    abro(*cons, {QStringLiteral("select * from IMPR0005 order by codigo")});
    while (!cons->Eof()) {
        const int tipo = cons->FieldByName(QStringLiteral("codigo")).AsInteger();
        auto* item = new QTreeWidgetItem(&lista, {cons->FieldByName(QStringLiteral("nombre")).AsString(), QString(),
                                                  QString(), QString()});
        item->setData(0, Qt::UserRole, tipo);
        int numero = 0;
        int hojas = 0;
        int defecto = 0;
        // cons walks the types while cons1 reads each numbering row; reusing cons here would lose
        // the outer loop's position. A type with no numbering row shows number 0, copies 0 and no
        // SI.
        if (abro(*cons1, lineas_numeracion(impresora, tipo))) {
            numero = cons1->FieldByName(QStringLiteral("numero")).AsInteger();
            hojas = cons1->FieldByName(QStringLiteral("hojas_num")).AsInteger();
            defecto = cons1->FieldByName(QStringLiteral("defecto")).AsInteger();
        }
        // Pads with blanks to a fixed width so the numbers line up: 42 at width 8 becomes six
        // blanks then "42". Longer values are kept whole.
        item->setText(1, alineado(numero, 8));
        item->setText(2, alineado(hojas, 2));
        // Only defecto equal to 1 writes SI; any other value leaves column 3 empty.
        if (defecto == 1)
            item->setText(3, QStringLiteral("SI"));
        cons->Next();
    }
}

void __impresoras::CargoLvAnulados(QTreeWidget& LV)
{
    LV.clear();
    // Only the number text goes in, ordered by preimpreso, with no item data.
    abro(*cons, {QStringLiteral("select * from C0000068"), QStringLiteral("order by preimpreso")});
    while (!cons->Eof()) {
        new QTreeWidgetItem(&LV, {cons->FieldByName(QStringLiteral("preimpreso")).AsString()});
        cons->Next();
    }
}

void __impresoras::CargoLvPreimpresos(QTreeWidget& LV, int desde, int hasta)
{
    LV.clear();
    QStringList lineas;
    // Appends one select of used numbers, joining the number rows to a document table by document
    // code and type. Each bound is added only when above 0, so desde 100 with hasta 0 gives every
    // number from 100 up.
    const auto usados_en = [&](const QString& lineaFrom) {
        lineas << QStringLiteral("select P.preimpreso, t.nombre, f.numero, f.cliente, f.fecha") << lineaFrom
               << QStringLiteral("where p.documento = f.codigo and f.tipo = t.codigo and f.tipo = p.tipo");
        if (desde > 0)
            lineas << QStringLiteral("and p.preimpreso >= ") + QString::number(desde);
        if (hasta > 0)
            lineas << QStringLiteral("and p.preimpreso <= ") + QString::number(hasta);
    };
    // The same join runs over two document tables. The plain union also drops rows that are
    // identical in every column.
    usados_en(QStringLiteral("from IMPR0003 p, IMPR0005 t, C1000014 f"));
    lineas << QStringLiteral("union");
    usados_en(QStringLiteral("from IMPR0003 p, IMPR0005 t, C0000022 f"));
    // Annulled numbers ignore desde and hasta, so they always appear, with "--" placeholders and a
    // fecha of 0.
    lineas << QStringLiteral("union")
           << QStringLiteral("select p.preimpreso, 'PREIMPRESO ANULADO' as nombre, '--' as numero, "
                             "'--' as cliente, 0 as fecha")
           // The union's own column name: MySQL refuses a table-qualified one here.
           << QStringLiteral("from C0000068 p") << QStringLiteral("order by preimpreso");
    abro(*cons, lineas);
    while (!cons->Eof()) {
        const QString nombre = cons->FieldByName(QStringLiteral("nombre")).AsString();
        // Rows whose name is the annulled placeholder show "--" instead of formatting fecha. Every
        // other row's date is formatted day/month/year.
        const QString fecha = nombre == QLatin1String("PREIMPRESO ANULADO")
            ? QStringLiteral("--")
            : FormatDateTime(QStringLiteral("dd/mm/yyyy"), cons->FieldByName(QStringLiteral("fecha")).AsDateTime());
        new QTreeWidgetItem(&LV, {cons->FieldByName(QStringLiteral("preimpreso")).AsString(), nombre,
                                  cons->FieldByName(QStringLiteral("numero")).AsString(),
                                  cons->FieldByName(QStringLiteral("cliente")).AsString(), fecha});
        cons->Next();
    }
}
