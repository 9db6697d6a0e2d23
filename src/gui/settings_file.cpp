/*
 * Reads settings text with a size cap and writes it back. Reading gives an empty string on any
 * failure. Writing refuses a target that exists but is not a regular file, creates the folder and
 * replaces the file atomically, passing any failure reason out through the optional error pointer.
 */
#include "gui/settings_file.h"

#include "io/file_io.h"

#include <QDir>
#include <QFileInfo>

namespace slm {

std::string readSettingsFile(const QString& path)
{
    FileReadResult read = readFile(path.toStdString(), kMaxSettingsFileBytes);
    return read.ok() ? std::move(read.bytes) : std::string();
}

bool writeSettingsFile(const QString& path, const std::string& text, QString* error)
{
    auto fail = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QFileInfo target(path);  // a link is followed
    // A directory or other non-regular file at the path is refused before anything is created or
    // written.
    if (target.exists() && !target.isFile())
        return fail(QStringLiteral("Cannot write %1: not a regular file.").arg(path));
    const QString folder = target.absolutePath();
    // mkpath also succeeds when the folder already exists, so only a real failure to create it
    // stops the write.
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Cannot create the folder %1.").arg(folder));
    const FileWriteResult written = writeFileAtomically(path.toStdString(), text);
    if (!written.ok())
        return fail(QString::fromStdString(written.error));
    return true;
}

}  // namespace slm
