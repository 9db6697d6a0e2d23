#pragma once

#include <QCoreApplication>

#include <memory>

namespace slm::cli {

// The event loop a meter command runs in. The numeric locale stays "C" so that every
// number printed or parsed with the C library uses a decimal point.
std::unique_ptr<QCoreApplication> makeCoreApplication();

}  // namespace slm::cli
