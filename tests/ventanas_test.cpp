// Every window at the default font and at larger ones: its designed size at
// the default font, and room for every caption and button as the font grows.
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "formDocumento.h"
#include "formDocumentos.h"

#include <QAbstractButton>
#include <QHeaderView>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {
struct Ventana {
    const char* nombre;
    std::function<std::unique_ptr<QWidget>()> creo;
    QSize diseno;
    // Captions and buttons that must show whole.
    QList<const char*> controles;
    // Edits that keep their designed width at any font.
    QList<std::pair<const char*, int>> anchos;
    // Panels of a designed height at the default font.
    QList<std::pair<const char*, int>> altos;
    // The list whose column captions must show whole, if any.
    const char* lista;
};

template <class T>
std::unique_ptr<QWidget> creo()
{
    return std::make_unique<T>();
}

const QList<Ventana>& ventanas()
{
    static const QList<Ventana> tabla = {
        {"TForm1", creo<TForm1>, {687, 348},
         {"Label1", "desde", "facturas", "recibos", "Label2", "hasta", "notas", "debito", "BitBtn2", "btnConfiguracion",
          "btnGenerarArchivo"},
         {},
         {{"Panel6", 73}, {"Panel1", 45}},
         "docs"},
        {"Tfrmerrores", creo<Tfrmerrores>, {655, 209}, {"BitBtn1", "BitBtn2"}, {}, {{"Panel1", 46}}, "lista"},
        {"Tfrmconfig", creo<Tfrmconfig>, {472, 142},
         {"Label1", "SpeedButton2", "Label2", "Label3", "Label4", "SpeedButton1", "BitBtn1", "BitBtn2"},
         {{"directorio", 317}, {"id_exportacion", 81}, {"alias_fact", 113}, {"alias_depo", 113}},
         {},
         nullptr},
        {"TfrmDocumentos", creo<TfrmDocumentos>, {317, 209}, {}, {}, {}, "lista"},
        {"TfrmDocumento", creo<TfrmDocumento>, {316, 108}, {"Label1", "Label2", "BitBtn1", "BitBtn2"},
         {{"txtNombre", 210}, {"txtCodExterno", 210}},
         {},
         nullptr},
    };
    return tabla;
}

QWidget* control(QWidget& ventana, const char* nombre)
{
    auto* encontrado = ventana.findChild<QWidget*>(QLatin1String(nombre));
    if (!encontrado)
        ADD_FAILURE() << "no control " << nombre;
    return encontrado;
}

// Where a control sits in its window, whatever panel holds it.
QRect en_ventana(QWidget& ventana, const QWidget& control)
{
    return QRect(control.mapTo(&ventana, QPoint(0, 0)), control.size());
}

class Tamanos : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(Tamanos, EveryCaptionAndButtonFits)
{
    const auto [indice, puntos] = GetParam();
    const Ventana& caso = ventanas()[indice];
    const std::unique_ptr<QWidget> ventana = caso.creo();
    QFont fuente = ventana->font();
    fuente.setPointSize(puntos);
    ventana->setFont(fuente);
    ventana->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(ventana.get()));

    // The designed sizes hold at the default font on a screen of 96 dots per inch.
    if (puntos == 8 && ventana->logicalDpiY() == 96) {
        EXPECT_EQ(ventana->size(), caso.diseno);
        for (const auto& [nombre, alto] : caso.altos) {
            if (const QWidget* panel = control(*ventana, nombre)) {
                EXPECT_EQ(panel->height(), alto) << nombre;
            }
        }
    }
    EXPECT_TRUE(ventana->width() >= caso.diseno.width() && ventana->height() >= caso.diseno.height())
        << ventana->width() << "x" << ventana->height();

    QList<const QWidget*> vistos;
    for (const char* nombre : caso.controles) {
        const QWidget* visto = control(*ventana, nombre);
        if (!visto)
            continue;
        const QRect lugar = en_ventana(*ventana, *visto);
        EXPECT_TRUE(visto->isVisible()) << nombre;
        EXPECT_GE(visto->width(), visto->sizeHint().width()) << nombre;
        EXPECT_GE(visto->height(), visto->sizeHint().height()) << nombre;
        EXPECT_TRUE(ventana->rect().contains(lugar)) << nombre;
        for (const QWidget* otro : vistos)
            EXPECT_FALSE(lugar.intersects(en_ventana(*ventana, *otro))) << nombre << " " << otro->objectName().toStdString();
        vistos << visto;
    }
    for (const auto& [nombre, ancho] : caso.anchos) {
        const QWidget* edit = control(*ventana, nombre);
        if (!edit)
            continue;
        EXPECT_EQ(edit->width(), ancho) << nombre;
        EXPECT_GE(edit->height(), edit->sizeHint().height()) << nombre;
        EXPECT_TRUE(ventana->rect().contains(en_ventana(*ventana, *edit))) << nombre;
    }
    if (caso.lista) {
        const QHeaderView* cabecera = ventana->findChild<QTreeWidget*>(QLatin1String(caso.lista))->header();
        for (int columna = 0; columna < cabecera->count(); ++columna)
            EXPECT_GE(cabecera->sectionSize(columna), cabecera->sectionSizeHint(columna)) << "column " << columna;
    }
}

INSTANTIATE_TEST_SUITE_P(Ventanas, Tamanos,
                         ::testing::Combine(::testing::Range(0, int(ventanas().size())), ::testing::Values(8, 12, 20)),
                         [](const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
                             return std::string(ventanas()[std::get<0>(info.param)].nombre) + "_"
                                    + std::to_string(std::get<1>(info.param)) + "pt";
                         });

TEST(Ventanas, DateEditsAndTheFolderButtonHaveAccessibleNames)
{
    TForm1 principal;
    Tfrmconfig configuracion;
    const QList<std::tuple<QWidget*, const char*, QString>> casos = {
        {&principal, "desde", QStringLiteral("Desde")},
        {&principal, "hasta", QStringLiteral("Hasta")},
        {&configuracion, "SpeedButton2", QStringLiteral("Elegir directorio de salida")},
    };
    for (const auto& [ventana, nombre, accesible] : casos) {
        const QWidget* encontrado = control(*ventana, nombre);
        ASSERT_NE(encontrado, nullptr);
        EXPECT_EQ(encontrado->accessibleName(), accesible) << nombre;
    }
}
}  // namespace

