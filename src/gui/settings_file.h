#pragma once

#include <QString>

#include <cstddef>
#include <string>

namespace slm {

// Settings files are a few hundred bytes; anything larger is not one.
inline constexpr std::size_t kMaxSettingsFileBytes = 1024 * 1024;

// The text of a settings file, read as data files are (io/file_io.h readFile): only a regular
// file (a link to one is followed) of at most kMaxSettingsFileBytes, so a pipe there never
// blocks the start and a link to a device never fills memory. Empty when it is missing or
// cannot be read (the settings then take their defaults).
std::string readSettingsFile(const QString& path);

// Replaces the settings file with text atomically (io/file_io.h), creating its folder when
// missing. Only a regular file (or none yet) is written: a pipe, device or folder there is
// refused at once, never waited on. On failure the file is left as it was and false is
// returned with the reason, naming the file or folder, in *error.
bool writeSettingsFile(const QString& path, const std::string& text, QString* error = nullptr);

}  // namespace slm
