/*
 * Carries out the program's file saves, exports and reads through a set of dialog functions given
 * at construction. Every save takes the same path: an export method checks that there is data and
 * formats the bytes. write then gets a name from askSaveName, which opens in that extension's
 * remembered folder with a time-stamped default name. writeTo writes the file atomically under a
 * busy cursor and shows any failure in a message box. Reading asks for a name in the folder
 * remembered under "open", reads the file and parses it into samples. Folder memory and the clock
 * can be replaced; the clock falls back to the system time.
 */
#include "gui/files/file_commands.h"

#include "core/acoustics/interval_csv.h"
#include "core/files/csv_file.h"
#include "core/files/data_file.h"
#include "core/files/sample_file.h"
#include "gui/graph/image_size_dialog.h"
#include "io/file_io.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

namespace slm {

namespace {

constexpr const char* kOpenDialog = "open";

void showError(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, "ERROR", text);
}

// Busy cursor for the duration of a file operation.
class WaitCursor {
public:
    // The override cursor is pushed on construction and popped on destruction, so every return
    // path restores it; copying is deleted so it is never popped twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

FileDialogs FileDialogs::standard()
{
    FileDialogs d;
    // A dialog object is used rather than a static getter so a default suffix can be set: a name
    // typed without an extension gets the suffix appended.
    d.saveFileName = [](QWidget* parent, const QString& suggested, const QString& filter, const QString& suffix) {
        QFileDialog dialog(parent, QString(), suggested, filter);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setDefaultSuffix(suffix);
        dialog.selectFile(suggested);
        // A rejected dialog, or one with nothing selected, gives an empty string, which every
        // caller treats as a cancel.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        return dialog.selectedFiles().constFirst();
    };
    d.openFileName = [](QWidget* parent, const QString& filter, const QString& folder) {
        return QFileDialog::getOpenFileName(parent, QString(), folder, filter);
    };
    d.imageSize = [](QWidget* parent, QSize shown) { return ImageSizeDialog::ask(parent, shown); };
    return d;
}

FileCommands::FileCommands(FileDialogs dialogs, std::function<WallSeconds()> now)
    : m_dialogs(std::move(dialogs)), m_now(std::move(now))
{
    // An empty clock is replaced by the system time in whole seconds, so m_now is always callable.
    if (!m_now)
        m_now = [] { return static_cast<WallSeconds>(QDateTime::currentSecsSinceEpoch()); };
}

QString FileCommands::defaultName(const char* extension) const
{
    return QString::fromStdString(defaultFileName(toLocalTime(m_now()), extension));
}

QString FileCommands::lastFolder(const QString& dialog) const
{
    // Without folder memory, every dialog starts wherever it likes.
    if (!m_folders.folder)
        return {};
    const QString folder = m_folders.folder(dialog);
    // A remembered folder that is no longer a directory is dropped, so the dialog falls back to
    // its own starting place.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

void FileCommands::rememberFolder(const QString& dialog, const QString& path) const
{
    if (m_folders.remember)
        m_folders.remember(dialog, QFileInfo(path).absolutePath());
}

bool FileCommands::write(QWidget* parent, const QString& filter, const char* extension, const std::string& bytes) const
{
    const QString path = askSaveName(parent, filter, extension);
    if (path.isEmpty())
        return false;
    return writeTo(parent, path, bytes);
}

QString FileCommands::askSaveName(QWidget* parent, const QString& filter, const char* extension) const
{
    // The extension doubles as the dialog name, so each kind of file written keeps its own last
    // folder.
    const QString folder = lastFolder(extension);
    const QString name = defaultName(extension);
    // With a known folder the suggestion is that folder joined with the default name; otherwise it
    // is the bare name.
    const QString path = m_dialogs.saveFileName(parent, folder.isEmpty() ? name : QDir(folder).filePath(name), filter, extension);
    // The folder is remembered only on acceptance, so a cancel keeps the earlier folder.
    if (!path.isEmpty())
        rememberFolder(extension, path);
    return path;
}

bool FileCommands::writeTo(QWidget* parent, const QString& path, std::string_view bytes) const
{
    WaitCursor wait;
    // Written atomically, so a failed write leaves any earlier file at that path as it was.
    const FileWriteResult result = writeFileAtomically(path.toStdString(), bytes);
    if (!result.ok()) {
        showError(parent, QString::fromStdString(result.error));
        return false;
    }
    return true;
}

bool FileCommands::exportCsv(QWidget* parent, std::span<const Sample> samples) const
{
    // With nothing to write, return false before any dialog opens.
    if (samples.empty())
        return false;
    return write(parent, kCsvFilter, kCsvExtension, formatCsvFile(samples));
}

bool FileCommands::exportGraphImage(QWidget* parent, QSize shown, const GraphEncoder& encode) const
{
    // png is the default suffix, so a name typed without an extension becomes a .png file.
    const QString path = askSaveName(parent, kGraphImageFilter, "png");
    if (path.isEmpty())
        return false;
    // The format comes from the chosen name's extension; an unknown extension stops the export
    // before the size dialog is shown.
    const auto format = graphImageFormatOf(path);
    if (!format) {
        showError(parent, QString("%1\nA graph image is written as PNG (.png) or SVG (.svg).").arg(path));
        return false;
    }
    // Without a size dialog, the on-screen size is used as it is.
    const auto size = m_dialogs.imageSize ? m_dialogs.imageSize(parent, shown) : std::optional<QSize>(shown);
    if (!size)
        return false;
    QByteArray bytes;
    {
        // The busy cursor covers only the encoding and is gone before any error box appears.
        WaitCursor wait;
        bytes = encode(*format, *size);
    }
    // An empty result from the encoder means the image could not be drawn.
    if (bytes.isEmpty()) {
        showError(parent, QString("%1\nThe image could not be drawn.").arg(path));
        return false;
    }
    return writeTo(parent, path, std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

bool FileCommands::exportIntervalLevels(QWidget* parent, std::span<const IntervalLevel> rows) const
{
    if (rows.empty())
        return false;
    return write(parent, kCsvFilter, kCsvExtension, formatIntervalCsv(rows));
}

bool FileCommands::saveDataFile(QWidget* parent, std::span<const Sample> samples) const
{
    if (samples.empty())
        return false;
    return write(parent, kDataFileFilter, kDataFileExtension, formatDataFile(samples));
}

bool FileCommands::exportSpreadsheet(QWidget* parent, std::span<const Sample> samples, const SampleStatistics& stats,
                                     SpreadsheetVariant variant) const
{
    if (samples.empty())
        return false;
    return write(parent, kSpreadsheetFilter, kSpreadsheetExtension, formatSpreadsheet(samples, stats, variant));
}

std::optional<SampleTable> FileCommands::readDataFile(QWidget* parent) const
{
    // Opens in the folder remembered under "open", which both readable formats share.
    const QString path = m_dialogs.openFileName(parent, kOpenFilter, lastFolder(kOpenDialog));
    if (path.isEmpty())
        return std::nullopt;
    // The folder is remembered before the read, so it is kept even when the file then fails to
    // read or parse.
    rememberFolder(kOpenDialog, path);
    WaitCursor wait;
    const FileReadResult file = readFile(path.toStdString());
    if (!file.ok()) {
        showError(parent, QString::fromStdString(file.error));
        return std::nullopt;
    }
    DataFileReadResult parsed = readSampleFile(file.bytes);
    // A file in neither format gets the fixed wrong-format message; any other parse error names
    // the file and the reason.
    if (parsed.status == DataFileReadResult::Status::WrongFormat) {
        showError(parent, kDataFormatWrongMessage);
        return std::nullopt;
    }
    if (!parsed.ok()) {
        showError(parent, QString("%1\n%2").arg(path, QString::fromStdString(parsed.error)));
        return std::nullopt;
    }
    // Moves the parsed table out instead of copying it.
    return std::move(parsed.samples);
}

}  // namespace slm
