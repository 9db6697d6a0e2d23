#pragma once

#include "core/settings/remembered_settings.h"

#include <QString>

namespace slm {

// Reads and writes the remembered settings in "Settings.ini", beside "ColorConfig.ini".
// GUI thread.
class RememberedSettingsStore {
public:
    // "Settings.ini" in folder; in the application's configuration folder
    // (QStandardPaths::AppConfigLocation) when folder is empty.
    static QString pathIn(const QString& folder = QString());

    explicit RememberedSettingsStore(QString path = pathIn());

    QString path() const { return m_path; }

    // The stored settings; the defaults for a missing or unreadable file and for missing keys.
    RememberedSettings load() const;

    // Writes every setting, keeping the file's other contents, by replacing the file
    // atomically. On failure the file is left as it was and false is returned with the reason
    // in *error; callers keep the settings applied.
    bool save(const RememberedSettings& settings, QString* error = nullptr) const;

private:
    QString m_path;
};

}  // namespace slm
