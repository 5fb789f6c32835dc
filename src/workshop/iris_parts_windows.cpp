/*
 * Runs the lookups that pick an article, a serial number or an IRIS code, and shows an article's
 * notes. EligeArticulo and EligeCodigoIRIS write their output arguments only after a pick that
 * carries a code, so a cancelled search leaves the caller's values alone. Symptoms have a window
 * of their own, where moving in the two upper grids positions the code list below them; the other
 * IRIS fields share the generic lookup.
 */
#include "workshop/iris_parts_windows.h"

#include "core/windows/lookup_window.h"
#include "datamodule/hooks.h"
#include "platform/db/connection.h"
#include "platform/db/query.h"
#include "platform/ui/window_positions.h"
#include "workshop/read_only_grid.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTableWidget>

namespace workshop {
namespace {

// The TVLoc searches below are compared with this; any other result counts as no pick.
constexpr int kOk = 1;
constexpr const char* kIndiceDescripcion = "IDX_ARTICULOS_DESCRIPCION";

// CODIGO and DESCRIPCION of the code set's rows of `tabla`, in code order.
void llena(QTableWidget* g, db::Connection& conn, const char* tabla, const QString& objeto) {
    // A table name cannot be a SQL parameter, so it goes into the text and must come from code;
    // the callers here pass literals. OBJETO is bound.
    db::Query q(conn, QString("SELECT CODIGO, DESCRIPCION FROM %1 WHERE OBJETO = :OBJETO ORDER BY CODIGO").arg(tabla));
    q.setParam("OBJETO", objeto);
    q.execute();
    LlenaRejilla(g, q);
}

// Column 0 holds the code. Without a current row the result is empty, which EligeCodigoIRIS treats
// as no pick.
QString codigoDe(const QTableWidget* g) {
    const int fila = g->currentRow();
    return fila < 0 ? QString() : g->item(fila, 0)->text();
}

const char* tituloIRIS(const QString& campo) {
    if (campo == "IRIS_DEFECTO") return "Búsqueda IRIS - Defecto";
    if (campo == "IRIS_SECCION") return "Búsqueda IRIS - Sección";
    return nullptr;  // the plain lookup keeps its own caption
}

}  // namespace

bool EligeArticulo(db::Connection& conn, const QString& indice, const QString& valor, TArticuloElegido& elegido,
                   QWidget* padre) {
    const QString conexion = conn.definitionName();
    {
        // The inner scope destroys this lookup before the serial list opens.
        TVLoc v(padre);
        // The description order has no index of that name in the database: its fields instead.
        const int r = indice.compare(QLatin1String(kIndiceDescripcion), Qt::CaseInsensitive) == 0
                          ? v.Localiza3(conexion, "ARTICULOS", "DESCRIPCION_ARTICULO;CODIGO_ARTICULO", valor)
                          : v.Localiza2(conexion, "ARTICULOS", indice.isEmpty() ? "PK_ARTICULOS" : indice, valor);
        if (r != kOk || v.Clave->text().isEmpty()) return false;
        // Serial and stock are reset here, so an article picked without a serial does not keep
        // those of an earlier pick.
        elegido = TArticuloElegido{v.Clave->text(), QString(), 0};  // the table's first column is the code
    }
    // Both must hold: the article is flagged SERIES and ARTICULOS_SERIES has a serial for it. The
    // && skips the second query for an unflagged article.
    const bool conSeries =
        db::Query::scalar(conn, "SELECT SERIES FROM ARTICULOS WHERE CODIGO_ARTICULO = :C", {{"C", elegido.Codigo}})
            .asBool() &&
        !db::Query::scalar(conn, "SELECT FIRST 1 SERIE FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = :C",
                           {{"C", elegido.Codigo}})
             .isNull();
    if (!conSeries) return true;
    TVLoc s(padre);
    s.setWindowTitle(QStringLiteral("Números de serie de %1").arg(elegido.Codigo));
    // ARTICULOS_SERIES: the article, then the serial.
    if (s.LocalizaConFiltro(conexion, "ARTICULOS_SERIES", "SERIE", "CODIGO_ARTICULO", elegido.Codigo, QString()) ==
            kOk &&
        !s.Clave2.isEmpty()) {
        elegido.Serie = s.Clave2;
        // Filtered by article and serial together, so the same serial under another article is not
        // counted.
        elegido.StockSerie = db::Query::scalar(conn,
                                               "SELECT STOCK FROM ARTICULOS_SERIES WHERE CODIGO_ARTICULO = :C "
                                               "AND SERIE = :S",
                                               {{"C", elegido.Codigo}, {"S", elegido.Serie}})
                                 .asDouble();
    }
    // Still true without a serial, because the article itself was chosen.
    return true;
}

bool EligeCodigoIRIS(db::Connection& conn, const QString& campo, const QString& tabla, const QString& objeto,
                     const QString& valor, QString& codigo, QWidget* padre) {
    if (campo == "IRIS_SINTOMA") {
        TVLocSintomas v(conn, objeto, padre);
        v.Posiciona(valor);
        // Accepting with no current symptom row counts as no pick.
        if (v.exec() != QDialog::Accepted || v.codigo().isEmpty()) return false;
        codigo = v.codigo();
        return true;
    }
    TVLoc v(padre);
    if (const char* titulo = tituloIRIS(campo)) v.setWindowTitle(QString::fromUtf8(titulo));
    // The code tables hold OBJETO, CODIGO, DESCRIPCION: the code is the second column.
    if (v.LocalizaConFiltro(conn.definitionName(), tabla, "CODIGO", "OBJETO", objeto, valor) != kOk ||
        v.Clave2.isEmpty())
        return false;
    codigo = v.Clave2;
    return true;
}

TFNotasArticulos::TFNotasArticulos(QWidget* padre) : QDialog(padre) {
    setObjectName("TFNotasArticulos");
    setWindowTitle(QStringLiteral("Notas Artículo"));
    auto* v = new QVBoxLayout(this);
    // Label and memo are created without a parent; the dialog becomes theirs when its layout takes
    // them in.
    Articulo = new QLabel;
    Articulo->setObjectName("Articulo");
    v->addWidget(Articulo);
    Notas = new QPlainTextEdit;
    Notas->setObjectName("Memo1");
    Notas->setReadOnly(true);
    v->addWidget(Notas);
    auto* botones = new QDialogButtonBox;
    botones->addButton("Cerrar", QDialogButtonBox::RejectRole);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(botones);
    resize(460, 300);
    new ui::PositionSaver(this, "TFNotasArticulos");
}

// Blocks until the window is closed; each call replaces the texts, so one window can serve several
// articles.
void TFNotasArticulos::Muestra(const QString& codigo, const QString& notas) {
    Articulo->setText(QStringLiteral("Artículo: ") + codigo);
    Notas->setPlainText(notas);
    exec();
}

// The three grids are loaded once, for one code set. Later moves search the rows already loaded
// and do not query again.
TVLocSintomas::TVLocSintomas(db::Connection& conn, const QString& objeto, QWidget* padre) : QDialog(padre) {
    setObjectName("TVLocSintomas");
    setWindowTitle(QStringLiteral("Búsqueda IRIS - Síntomas"));
    Grupos = RejillaLectura({"CODIGO", "DESCRIPCION"});
    Grupos->setObjectName("DBGrid1");
    Detalles = RejillaLectura({"C", "DESCRIPCION"});
    Detalles->setObjectName("DBGrid2");
    Sintomas = RejillaLectura({"CODIGO", "DESCRIPCION"});
    Sintomas->setObjectName("DBGrid3");
    llena(Grupos, conn, "SINTOMA1", objeto);
    llena(Detalles, conn, "SINTOMA2", objeto);
    llena(Sintomas, conn, "SINTOMA", objeto);
    // Called once by hand, because the grids were filled before the signals below were connected.
    sigueGrupoYDetalle();
    for (QTableWidget* g : {Grupos, Detalles})
        connect(g, &QTableWidget::currentCellChanged, this, [this] { sigueGrupoYDetalle(); });
    connect(Sintomas, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);

    auto* arriba = new QHBoxLayout;
    arriba->addWidget(Grupos);
    arriba->addWidget(Detalles);
    auto* v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("Código IRIS: ") + objeto));
    v->addLayout(arriba, 1);
    v->addWidget(Sintomas, 1);
    auto* botones = new QDialogButtonBox;
    botones->addButton(QDialogButtonBox::Ok);
    botones->addButton("Cancelar", QDialogButtonBox::RejectRole);
    connect(botones, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(botones, &QDialogButtonBox::rejected, this, &QDialog::reject);
    v->addWidget(botones);
    resize(620, 480);
    new ui::PositionSaver(this, "TVLocSintomas");
}

// Walks down to the first code not less than `valor`, or to the last row when all are smaller:
// with 11, 12, 21, the value "13" lands on 21 and so does "30". This needs the query's ORDER BY to
// agree with QString's comparison. An empty value leaves the current row as it is.
void TVLocSintomas::Posiciona(const QString& valor) {
    if (valor.trimmed().isEmpty() || Sintomas->rowCount() == 0) return;
    int fila = 0;
    while (fila < Sintomas->rowCount() - 1 && Sintomas->item(fila, 0)->text() < valor) ++fila;
    Sintomas->selectRow(fila);
}

QString TVLocSintomas::codigo() const { return codigoDe(Sintomas); }

void TVLocSintomas::sigueGrupoYDetalle() {
    if (Grupos->currentRow() < 0 || Detalles->currentRow() < 0) return;
    // Group "1" and detail "2" look for "12". Both rows are needed, since half a code would move
    // the list to an unrelated place.
    Posiciona(codigoDe(Grupos) + codigoDe(Detalles));
}

}  // namespace workshop
