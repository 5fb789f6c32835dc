#pragma once
// Typing into the order's pages as a user does.

#include <QString>

namespace workshop {
class TPaginasOrden;
}

namespace test {

// Shows the page of the control of `campo`, types `texto` over what it
// holds, then moves the focus on (the field's exit rules run).
void Teclea(workshop::TPaginasOrden& paginas, const QString& campo, const QString& texto);

}  // namespace test
