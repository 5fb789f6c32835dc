/*
 * Keeps named text values in one INI file of the user. Each call opens its own QSettings on the
 * same path, so nothing is shared in memory here between calls.
 */
#include "platform/os/settings_store.h"

#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include <stdexcept>

namespace os {

QString settingsStoreFile() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/Dravik Software/BRENVO2011.ini";
}

void writeSetting(const QString& name, const QString& value) {
    QSettings s(settingsStoreFile(), QSettings::IniFormat);
    s.setValue(name, value);
    // setValue only changes the copy in memory; the sync forces the write now, so that status()
    // can report a failure to the caller.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw std::runtime_error(
            QString("No se puede escribir la configuración en «%1».").arg(settingsStoreFile()).toStdString());
    // It holds passwords too (the phone photos'): for this account alone.
    QFile::setPermissions(settingsStoreFile(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

QString readSetting(const QString& name, const QString& fallback) {
    QSettings s(settingsStoreFile(), QSettings::IniFormat);
    return s.value(name, fallback).toString();
}

}  // namespace os
