#include "gui/graph/color_settings_store.h"

#include "core/settings/color_settings.h"
#include "core/settings/ini_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <string>

namespace slm {

namespace {

// The current text of the file; empty when it is missing or unreadable.
std::string readText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll().toStdString();
}

}  // namespace

QString ColorSettingsStore::defaultPath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QString::fromStdString(colorSettingsPath(folder.toStdString()));
}

ColorSettingsStore::ColorSettingsStore(QString path) : m_path(std::move(path)) {}

GraphColors ColorSettingsStore::load() const { return readGraphColors(IniDocument::parse(readText(m_path))); }

bool ColorSettingsStore::save(const GraphColors& colors, QString* error) const
{
    IniDocument ini = IniDocument::parse(readText(m_path));
    writeGraphColors(ini, colors);
    const std::string text = ini.text();

    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Cannot create the folder %1.").arg(folder));
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    // QSaveFile may report success after a failed final flush: check each step.
    if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size()) || !file.flush()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

}  // namespace slm
