#pragma once

#include "core/settings/graph_colors.h"

#include <QString>

namespace slm {

// Reads and writes the graph colours in the settings file "ColorConfig.ini". GUI thread.
class ColorSettingsStore {
public:
    // "ColorConfig.ini" in the application's configuration folder
    // (QStandardPaths::AppConfigLocation), or the bare name when there is no such folder.
    static QString defaultPath();

    explicit ColorSettingsStore(QString path = defaultPath());

    QString path() const { return m_path; }

    // The stored colours; the defaults for a missing or unreadable file and for missing keys.
    GraphColors load() const;

    // Writes all nine keys, keeping the file's other contents, by replacing the file
    // atomically (the folder is created when missing). On failure the file is left as it was
    // and false is returned with the reason in *error; callers keep their colours applied.
    bool save(const GraphColors& colors, QString* error = nullptr) const;

private:
    QString m_path;
};

}  // namespace slm
