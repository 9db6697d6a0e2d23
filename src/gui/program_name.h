#pragma once

namespace slm {

// The program's name where the user reads it (the main window's title, message boxes that
// carry no caption of their own). Dialog captions are never suffixed with it.
inline constexpr const char* kProgramName = "Sound Level Meter";

}  // namespace slm
