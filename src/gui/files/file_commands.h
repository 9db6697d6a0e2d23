#pragma once

#include "core/acoustics/interval_levels.h"
#include "core/common/local_time.h"
#include "core/files/spreadsheet_export.h"
#include "core/samples/sample.h"
#include "core/samples/sample_statistics.h"
#include "core/samples/sample_table.h"

#include "gui/graph/graph_image.h"

#include <QByteArray>
#include <QSize>
#include <QString>

#include <functional>
#include <optional>
#include <span>

class QWidget;

namespace slm {

// How the file commands ask for file names. The standard ones are Qt's file dialogs (with the
// overwrite question when saving); tests put their own in.
struct FileDialogs {
    // Returns the chosen path, or an empty string when the user cancels. suggestedName is a
    // file name, with the folder to start in before it when one is known; an open dialog
    // starts in `folder` (empty: wherever the dialog likes).
    std::function<QString(QWidget* parent, const QString& suggestedName, const QString& filter, const QString& suffix)> saveFileName;
    std::function<QString(QWidget* parent, const QString& filter, const QString& folder)> openFileName;
    // The size of an exported graph image, offered as shown; nullopt when the user cancels.
    std::function<std::optional<QSize>(QWidget* parent, QSize shown)> imageSize;

    static FileDialogs standard();
};

// The file commands shared by both windows: save a text data file, export a spreadsheet, read
// a text data file. Writes replace the target atomically; every failure is shown in a message
// box naming the file and the reason, and loses nothing in memory. GUI thread.
class FileCommands {
public:
    // The last folder of each file dialog, by the dialog's name ("open" for reading, the file
    // extension for each kind of file written): `folder` gives it (empty when none is known),
    // `remember` is told the folder of every name the user accepted.
    struct FolderMemory {
        std::function<QString(const QString& dialog)> folder;
        std::function<void(const QString& dialog, const QString& folder)> remember;
    };

    static constexpr const char* kDataFileFilter = "Data File(*.txt)";
    static constexpr const char* kSpreadsheetFilter = "Data File(*.xls)";
    static constexpr const char* kCsvFilter = "CSV File(*.csv)";
    // Open and Import Data read either format.
    static constexpr const char* kOpenFilter = "Data File(*.txt);;CSV File(*.csv)";
    static constexpr const char* kGraphImageFilter = "PNG Image(*.png);;SVG Image(*.svg)";

    explicit FileCommands(FileDialogs dialogs = FileDialogs::standard(), std::function<WallSeconds()> now = {});

    // Asks for a name and writes samples as a text data file. True when the file was written;
    // false when there was nothing to write, the user cancelled, or the write failed.
    bool saveDataFile(QWidget* parent, std::span<const Sample> samples) const;

    // Asks for a name and writes the tab-separated export. Same results as saveDataFile.
    bool exportSpreadsheet(QWidget* parent, std::span<const Sample> samples, const SampleStatistics& stats,
                           SpreadsheetVariant variant) const;

    // Asks for a name and writes samples as a CSV file (with their milliseconds). Same results
    // as saveDataFile.
    bool exportCsv(QWidget* parent, std::span<const Sample> samples) const;

    // Asks for a name (.png or .svg) and a size (shown: the graph's size on screen) and writes
    // what encode gives for them. Same results as saveDataFile; a name with another
    // extension, or an image that could not be drawn, is an error shown in a message box.
    using GraphEncoder = std::function<QByteArray(GraphImageFormat format, QSize size)>;
    bool exportGraphImage(QWidget* parent, QSize shown, const GraphEncoder& encode) const;

    // Asks for a name and writes the interval levels as CSV. Same results as saveDataFile.
    bool exportIntervalLevels(QWidget* parent, std::span<const IntervalLevel> rows) const;

    // Asks for a text data file or a CSV file and reads it whole: its samples (group 0, the
    // header's rate or each row's), or nullopt when the user cancelled or the file could not be
    // read or is neither ("Data Format is wrong!" / "ERROR", or the line and reason).
    std::optional<SampleTable> readDataFile(QWidget* parent) const;

    void setFolderMemory(FolderMemory memory) { m_folders = std::move(memory); }

    // The default names from the current time, e.g. "2026-12-8 4-30.txt".
    QString defaultName(const char* extension) const;

private:
    bool write(QWidget* parent, const QString& filter, const char* extension, const std::string& bytes) const;
    bool writeTo(QWidget* parent, const QString& path, std::string_view bytes) const;
    // The save dialog in the extension's last folder; the chosen path (its folder remembered),
    // or empty when cancelled.
    QString askSaveName(QWidget* parent, const QString& filter, const char* extension) const;

    QString lastFolder(const QString& dialog) const;
    void rememberFolder(const QString& dialog, const QString& path) const;

    FileDialogs m_dialogs;
    FolderMemory m_folders;
    std::function<WallSeconds()> m_now;
};

}  // namespace slm
