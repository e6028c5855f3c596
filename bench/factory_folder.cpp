// Writes, through the store, a folder as a small factory has it after a few
// years (see factory_data.h) into the working folder, or the folder given.
// bench/startup_timing.py starts the program on it.
#include <iostream>

#include <QDir>

#include "factory_data.h"

int main(int argc, char** argv) {
    if (argc > 1 && !QDir::setCurrent(QString::fromLocal8Bit(argv[1]))) {
        std::cerr << "cannot enter " << argv[1] << "\n";
        return 1;
    }
    return vlx::bench::write_factory_folder() ? 0 : 1;
}
