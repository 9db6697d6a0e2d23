/*
 * Maps the remembered settings to and from an INI file at one path. load parses the file's text
 * and reads the settings from it. save parses the current file again, overwrites the setting keys
 * in that document and writes the whole text back.
 */
#include "gui/remembered_settings_store.h"

#include "core/settings/ini_document.h"
#include "gui/settings_file.h"

#include <QStandardPaths>

namespace slm {

QString RememberedSettingsStore::pathIn(const QString& folder)
{
    const QString base = folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) : folder;
    return QString::fromStdString(rememberedSettingsPath(base.toStdString()));
}

RememberedSettingsStore::RememberedSettingsStore(QString path) : m_path(std::move(path)) {}

RememberedSettings RememberedSettingsStore::load() const
{
    return readRememberedSettings(IniDocument::parse(readSettingsFile(m_path)));
}

bool RememberedSettingsStore::save(const RememberedSettings& settings, QString* error) const
{
    // Starting from the file's current text, not from an empty document, is what keeps keys that
    // writeRememberedSettings does not touch.
    IniDocument ini = IniDocument::parse(readSettingsFile(m_path));
    writeRememberedSettings(ini, settings);
    return writeSettingsFile(m_path, ini.text(), error);
}

}  // namespace slm
