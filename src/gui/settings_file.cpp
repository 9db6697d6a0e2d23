#include "gui/settings_file.h"

#include "io/file_io.h"

#include <QDir>
#include <QFileInfo>

namespace slm {

std::string readSettingsFile(const QString& path)
{
    FileReadResult read = readFile(path.toStdString());
    return read.ok() ? std::move(read.bytes) : std::string();
}

bool writeSettingsFile(const QString& path, const std::string& text, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Cannot create the folder %1.").arg(folder));
    const FileWriteResult written = writeFileAtomically(path.toStdString(), text);
    if (!written.ok())
        return fail(QString::fromStdString(written.error));
    return true;
}

}  // namespace slm
