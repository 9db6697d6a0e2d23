#pragma once

namespace slm {

// What the program sets on its QApplication (names, icon, style, numeric locale); the
// application must exist. runApplication calls it; tests call it to run as the program does.
void setUpApplication();

// The desktop program: "slmeter [--port PATH | --demo]". Returns the exit code.
int runApplication(int argc, char** argv);

}  // namespace slm
