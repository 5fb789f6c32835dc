#pragma once
// Points the program folder (BRENVO_HOME) and the user's configuration
// folder (XDG_CONFIG_HOME) at temporary folders for one test.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

namespace test {

// The permission bits of a file (0600: its owner only); -1 when missing.
inline int fileMode(const QString& path) {
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return -1;
    return int(st.st_mode & 07777);
}

class SettingsEnv {
public:
    SettingsEnv() : home_(qgetenv("BRENVO_HOME")), config_(qgetenv("XDG_CONFIG_HOME")) {
        QDir(dir_.path()).mkpath("programa");
        QDir(dir_.path()).mkpath("config");
        qputenv("BRENVO_HOME", dir_.filePath("programa").toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", dir_.filePath("config").toLocal8Bit());
    }
    ~SettingsEnv() {
        restore("BRENVO_HOME", home_);
        restore("XDG_CONFIG_HOME", config_);
    }
    QString programDir() const { return dir_.filePath("programa"); }
    QString configDir() const { return dir_.filePath("config"); }

private:
    static void restore(const char* name, const QByteArray& v) {
        if (v.isNull()) qunsetenv(name);
        else qputenv(name, v);
    }
    QTemporaryDir dir_;
    QByteArray home_, config_;
};

}  // namespace test
