#pragma once

#include <QString>

#include <string>

namespace slm {

// The text of a settings file; empty when it is missing or cannot be read (the settings then
// take their defaults).
std::string readSettingsFile(const QString& path);

// Replaces the settings file with text atomically (io/file_io.h), creating its folder when
// missing. On failure the file is left as it was and false is returned with the reason, naming
// the file or folder, in *error.
bool writeSettingsFile(const QString& path, const std::string& text, QString* error = nullptr);

}  // namespace slm
