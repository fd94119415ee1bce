#include <QCoreApplication>
#include <gtest/gtest.h>

// The socket layer's waits pump Qt's event loop, so every test runs under an application object.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
