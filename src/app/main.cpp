// Entry of the program: no arguments, the working folder holds its data.
#include "app/startup.h"
#include "ui/application.h"
#include "ui/dialogs.h"

int main(int argc, char** argv) {
    vlx::ui::Application app(argc, argv);
    vlx::ui::WidgetDialogs dialogs(nullptr);
    vlx::app::StartupOptions options;
    options.dialogs = &dialogs;
    return vlx::app::run_velmora(app, options);
}
