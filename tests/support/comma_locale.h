#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <unistd.h>

namespace slm::test {

// The name of a locale whose decimal separator is a comma, available once commaLocaleFolder()
// has built it.
inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

// Builds kCommaLocale with localedef into a private folder (once per process) and returns that
// folder, for LOCPATH, so that the tests do not depend on the machine's installed locales;
// nullopt when it cannot be built (localedef or the locale sources are missing).
inline std::optional<std::string> commaLocaleFolder()
{
    static const std::optional<std::string> folder = []() -> std::optional<std::string> {
        const std::filesystem::path dir =
            std::filesystem::temp_directory_path() / ("slm-comma-locale-" + std::to_string(::getuid()));
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        const std::filesystem::path target = dir / kCommaLocale;
        if (!std::filesystem::exists(target)) {
            const std::string cmd = "localedef -i de_DE -f UTF-8 '" + target.string() + "' >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0 && !std::filesystem::exists(target))
                return std::nullopt;
        }
        return dir.string();
    }();
    return folder;
}

// Makes this process's C library use kCommaLocale for every category; false when it cannot be
// built. The caller goes back with useCLocale().
inline bool useCommaLocale()
{
    const auto folder = commaLocaleFolder();
    if (!folder)
        return false;
    ::setenv("LOCPATH", folder->c_str(), 1);
    return std::setlocale(LC_ALL, kCommaLocale) != nullptr;
}

inline void useCLocale()
{
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");
}

}  // namespace slm::test
