/*
 * Builds the core application from static arguments, which must outlive it, then sets the numeric
 * locale afterwards.
 */
#include "cli/qt_app.h"

#include <clocale>

namespace slm::cli {

std::unique_ptr<QCoreApplication> makeCoreApplication()
{
    static int argc = 1;
    static char name[] = "slmeter";
    static char* argv[] = {name, nullptr};
    auto app = std::make_unique<QCoreApplication>(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return app;
}

}  // namespace slm::cli
