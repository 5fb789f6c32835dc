/*
 * Walks a dataset with a row index of its own: open resets it, next advances it and fetches more
 * rows when those loaded run out, and value reads the row next stopped at, so call it only after
 * next returned true.
 */
#include "core/output/dataset_source.h"

namespace output {

FuenteDataset::FuenteDataset(db::Dataset& dataset, Filas filas) : ds_(&dataset), filas_(filas) {}

void FuenteDataset::open() {
    fila_ = -1;
    leida_ = false;
}

bool FuenteDataset::next() {
    if (!ds_ || !ds_->isActive() || ds_->isEmpty()) return false;
    if (filas_ == Filas::Actual) {
        if (leida_ || ds_->currentRow() < 0) return false;
        leida_ = true;
        fila_ = ds_->currentRow();
        return true;
    }
    ++fila_;
    while (fila_ >= ds_->rowCount() && ds_->canFetchMore()) ds_->fetchMore();
    return fila_ < ds_->rowCount();
}

QStringList FuenteDataset::fieldNames() const { return ds_ ? ds_->fieldNames() : QStringList(); }

db::Value FuenteDataset::value(int field) const { return ds_->valueAt(fila_, field); }

}  // namespace output
