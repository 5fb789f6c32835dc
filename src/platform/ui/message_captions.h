#pragma once
// Captions of their own for the buttons of the messages shown while it
// lives (this thread): the results stay the usual ones, so callers and test
// responders compare them as always.
//   ui::ButtonCaptions c({"Pagada", "Pendiente", "Cancelar"});
//   ui::Messages::show(m);  // Yes, No, Cancel captioned so

#include <QStringList>

namespace ui {

class ButtonCaptions {
public:
    explicit ButtonCaptions(QStringList captions);  // in the order of the message's buttons
    ~ButtonCaptions();
    ButtonCaptions(const ButtonCaptions&) = delete;
    ButtonCaptions& operator=(const ButtonCaptions&) = delete;

    // The captions in force; empty: the results' own.
    static QStringList current();

private:
    QStringList previous_;
};

}  // namespace ui
