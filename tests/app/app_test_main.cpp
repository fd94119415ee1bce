#include "app/application.h"

#include <gtest/gtest.h>

// The window's tests run under the program's own application object, drawn offscreen.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    app.Title = "Pelmora";
    app.HelpFile = "Pelmora.hlp";
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
