/*
 * Two in-memory datasets, both left in the middle of an edit, go through one closeUnsaved call
 * while the first throws from its BeforeClose handler. The test checks that the failure ends up as
 * a single warning in the Qt log and does not stop the rest.
 */
#include "platform/db/close_unsaved.h"
#include "platform/db/memory_dataset.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QStringList avisos;

// Qt takes a plain function pointer as handler, so the texts can only reach the test through the
// namespace-level list.
void recoge(QtMsgType tipo, const QMessageLogContext&, const QString& texto) {
    if (tipo == QtWarningMsg) avisos << texto;
}

// Two datasets with a pending row each; the first throws while closing.
struct DosPendientes {
    db::MemoryDataset roto, sano;
    DosPendientes() {
        for (db::MemoryDataset* d : {&roto, &sano}) {
            d->addField("N", db::FieldType::Integer);
            d->appendRecord({1});
            d->edit();
            (*d)["N"].setValue(2);
        }
        roto.setObjectName("TROTO");
        roto.addHandler(db::DatasetEvent::BeforeClose,
                        [](db::Dataset&) { throw std::runtime_error("el disco no responde"); });
    }
};

TEST(CloseUnsaved, DropsPendingRowsAndLogsWhatAClosingDatasetThrows) {
    DosPendientes f;
    avisos.clear();
    const QtMessageHandler antes = qInstallMessageHandler(recoge);
    // The throwing dataset goes first and a null sits in between, so sano closes only if the call
    // gets past both.
    db::closeUnsaved({&f.roto, nullptr, &f.sano});
    qInstallMessageHandler(antes);

    EXPECT_FALSE(f.roto.isEditing()) << "the pending row is dropped before the close";
    EXPECT_FALSE(f.sano.isActive()) << "the one after a throw still closes";
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos[0].contains("el disco no responde")) << avisos[0].toStdString();
    EXPECT_TRUE(avisos[0].contains(f.roto.name())) << avisos[0].toStdString();
}

}  // namespace
