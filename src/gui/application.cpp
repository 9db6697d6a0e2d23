#include "gui/application.h"

#include "gui/gui_resources.h"
#include "gui/main_window.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>
#include <QScreen>
#include <QTimer>

#include <clocale>
#include <cstdio>

namespace slm {

void setUpApplication()
{
    ensureGuiResources();
    // Files and read-outs always use a decimal point, whatever the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName("slmeter");
    // No application display name: X11 would append it to every caption ("Tip — ...").
    QApplication::setApplicationVersion("1.1");
    QApplication::setWindowIcon(QIcon(":/icons/slmeter.svg"));
    QApplication::setStyle("Fusion");
}

int runApplication(int argc, char** argv)
{
    ensureGuiResources();
    QApplication app(argc, argv);
    setUpApplication();

    QCommandLineParser parser;
    parser.setApplicationDescription("Sound Level Meter: live readings, recording, logger download and graphs.");
    parser.addHelpOption();
    const QCommandLineOption port("port", "Open the meter on this serial device (e.g. /dev/ttyUSB0).", "PATH");
    const QCommandLineOption demo("demo", "Run on the built-in simulated meter.");
    parser.addOption(port);
    parser.addOption(demo);
    if (!parser.parse(QApplication::arguments())) {
        std::fprintf(stderr, "slmeter: %s\n(see slmeter --help)\n", parser.errorText().toLocal8Bit().constData());
        return 2;
    }
    if (parser.isSet("help")) {
        parser.showHelp(0);
    }
    if (parser.isSet(port) && parser.isSet(demo)) {
        std::fprintf(stderr, "slmeter: give either --port PATH or --demo\n");
        return 2;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "slmeter: unexpected argument %s (see slmeter --help)\n",
                     parser.positionalArguments().constFirst().toLocal8Bit().constData());
        return 2;
    }

    MainWindow window(MonitorWindow::Options{});
    if (window.restoreRememberedGeometry()) {
        window.show();
    } else {
        // First start. Without a window manager "maximised" means nothing; fill the screen in any case.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            window.setGeometry(screen->availableGeometry());
        window.showMaximized();
    }
    MonitorWindow* monitor = window.monitor();
    // Open the link once the window is on the screen, so messages have a parent to sit on.
    QTimer::singleShot(0, monitor, [&] {
        monitor->offerRecovery();  // a run a crash left behind, before anything records
        if (parser.isSet(demo))
            monitor->startDemo();
        else if (parser.isSet(port))
            monitor->startOnPort(parser.value(port));
        else
            monitor->startRemembered();
    });
    return QApplication::exec();
}

}  // namespace slm
