// Test entry for logic tests: a QGuiApplication (offscreen unless told
// otherwise) so Qt's file, time, font and PDF classes behave as in the program,
// the C library's numbers in the C locale as the program keeps them.
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "core/numeric_locale.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    vlx::core::use_c_numbers();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
