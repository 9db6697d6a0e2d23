// Runs GoogleTest inside a QCoreApplication, for tests of Qt Core objects (queued signals,
// socket notifiers) that need an event loop but no windows.
#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("slmeter-tests");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
