/*
 * load parses the settings file into an IniDocument and reads the colours from it. save parses the
 * file again, overwrites only the colour keys and writes the whole text back, so every other entry
 * survives.
 */
#include "gui/graph/color_settings_store.h"

#include "core/settings/color_settings.h"
#include "core/settings/ini_document.h"
#include "gui/settings_file.h"

#include <QStandardPaths>

namespace slm {

QString ColorSettingsStore::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QString::fromStdString(colorSettingsPath(folder.toStdString()));
}

ColorSettingsStore::ColorSettingsStore(QString path) : m_path(std::move(path)) {}

GraphColors ColorSettingsStore::load() const { return readGraphColors(IniDocument::parse(readSettingsFile(m_path))); }

bool ColorSettingsStore::save(const GraphColors& colors, QString* error) const
{
    IniDocument ini = IniDocument::parse(readSettingsFile(m_path));
    writeGraphColors(ini, colors);
    return writeSettingsFile(m_path, ini.text(), error);
}

}  // namespace slm
