#pragma once

namespace slm {

// The desktop program: "slmeter [--port PATH | --demo]". Returns the exit code.
int runApplication(int argc, char** argv);

}  // namespace slm
