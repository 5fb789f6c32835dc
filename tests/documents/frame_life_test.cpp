// Leaving a document window closes what it opened with the header last,
// whatever order it opened them in: the window is a configuration of the
// frame's own over the data module's delivery notes that opens the lines
// first (every real window opens its header first, so a plain reverse
// close would pass them all), shown at 1366x768 and left by its button.

#include "datamodule/dm.h"
#include "datamodule/support/documents_fixture.h"
#include "documents/frame.h"
#include "platform/db/dataset.h"
#include "platform/ui/top_bar.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

namespace {

class MarcoPrueba : public documents::MarcoDocumento {
public:
    explicit MarcoPrueba(TDM& dm)
        : MarcoDocumento(dm, *dm.TAlbVentas, *dm.TLinAlbVentas, documents::Parte::Cliente, nullptr) {
        ui::TopBar* barra = creaBarra();
        barra->addHelpAndExit([] {}, this);
        auto* capa = new QVBoxLayout(this);
        capa->addWidget(barra);
        capa->addWidget(creaLineas("DBGridLineas"), 1);
        abreDatasets({&lineas_, &cabecera_});
    }

protected:
    QString preguntaElimina(const db::Dataset&, bool) const override { return {}; }
};

class VidaMarco : public test::DocumentosTest {};

TEST_F(VidaMarco, LeavingClosesWhatTheWindowOpenedTheHeaderLast) {
    msgs->acknowledgeNotices();
    auto v = std::make_unique<MarcoPrueba>(dm());
    v->resize(1366, 768);
    v->show();
    v->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(v.get()));
    QStringList cerrados;
    const db::ScopedHandler l(*dm().TLinAlbVentas, db::DatasetEvent::AfterClose,
                              [&](db::Dataset&) { cerrados << "lineas"; });
    const db::ScopedHandler c(*dm().TAlbVentas, db::DatasetEvent::AfterClose,
                              [&](db::Dataset&) { cerrados << "cabecera"; });
    QTest::mouseClick(v->findChild<QToolButton*>("btnSalir"), Qt::LeftButton);
    EXPECT_FALSE(v->isVisible());
    EXPECT_EQ(cerrados, (QStringList{"lineas", "cabecera"}));
    EXPECT_TRUE(msgs->texts().isEmpty()) << msgs->texts().join("|").toStdString();
}

}  // namespace
