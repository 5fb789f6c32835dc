#pragma once
// Visual styles of the programs: Qt style sheets carried in the library,
// switched at run time by name. "Windows" is the plain look with no sheet.

#include "platform/base/error.h"

#include <QString>
#include <QStringList>

namespace ui {

class StyleError : public base::Error {
public:
    using base::Error::Error;
};

namespace styles {

// Every style the program carries, "Windows" first, then by name.
QStringList names();
// The active style's name ("Windows" until another is applied).
QString active();
// Applies a style to every window at once; the name is compared without
// regard to case. An unknown name throws StyleError and changes nothing.
void apply(const QString& name);
// The style sheet of a style, empty for "Windows".
QString sheet(const QString& name);

}  // namespace styles
}  // namespace ui
