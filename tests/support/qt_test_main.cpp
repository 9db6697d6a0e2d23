// Runs GoogleTest inside a QApplication so widget tests can create windows.
// The platform defaults to "offscreen" so the tests need no display.
#include <QApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setApplicationName("slmeter-tests");
    // Windows left with recorded samples keep their recovery journals; each test process
    // gets its own folder for them, gone at the end, unless the caller chose one.
    QTemporaryDir journals;
    if (journals.isValid())
        ::setenv("SLMETER_JOURNAL_DIR", journals.path().toLocal8Bit().constData(), 0);
    // Settings ("ColorConfig.ini", "Settings.ini") go to a configuration folder of the
    // process's own, so every test starts as a first start and leaves the user's alone.
    QTemporaryDir config;
    if (config.isValid())
        ::setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
