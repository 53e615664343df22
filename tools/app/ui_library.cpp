// ui_library.cpp — the interface driver of the printer application.
#include "ui_library.h"

namespace {

// The driver and why it did not load, kept for the program's life as the spooler keeps drivers.
struct Loaded {
    UiDriver driver;
    bool ok = false;
    std::string error;
};

}  // namespace

const UiDriver* AppUiDriver(std::string* error) {
    static Loaded* loaded = [] {
        auto* l = new Loaded;  // never unloaded: dialogs may still run at exit
        l->ok = l->driver.Load(u"", &l->error);
        return l;
    }();
    if (!loaded->ok) *error = loaded->error;
    return loaded->ok ? &loaded->driver : nullptr;
}
