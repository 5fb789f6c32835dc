#pragma once
// Where the suite keeps its files on this machine.

#include <QString>

namespace os {

// The program folder with a trailing "/": BRENVO_HOME when set, else the
// folder of the running executable.
QString programFolder();

// The running program's file name without folder ("BrenvoFB").
QString programFileName();

// The folder of the files the suite ships (report templates, help pages),
// with a trailing "/": BRENVO_RESOURCES when set, else "resources" beside
// the executable (the build links it to the source tree's), else
// "../share/taliora-brenvo-vesprel" from it; empty when there is none.
QString shippedFolder();

// Fills a folder of the program folder ("Formatos Impresión/", "Ayuda/")
// from the shipped one, folder by folder: a folder that holds no file yet
// gets the shipped files; one that holds any file is left as it is, so a
// user's own files are never replaced. Returns how many files it copied;
// a file that cannot be copied throws std::runtime_error.
int completeFromShipped(const QString& relativeFolder);

// The user's desktop folder with no trailing "/"; empty when it does not exist.
QString desktopFolder();

}  // namespace os
