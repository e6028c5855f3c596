// Entry of the program: no arguments, the working folder holds its data.
#include "app/startup.h"
#include "ui/application.h"

int main(int argc, char** argv) {
    vlx::ui::Application app(argc, argv);
    return vlx::app::run_velmora(app);
}
