// Save as and the exports of both windows with each file-system step failing in turn, through
// the file adapters' fault seam: the earlier file stays whole, no temporary file is left, and
// the message box names the file.
#include "gui/files/file_commands.h"

#include "core/files/csv_file.h"
#include "core/files/data_file.h"
#include "core/files/spreadsheet_export.h"
#include "core/samples/sample_statistics.h"
#include "io/file_faults.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace slm {
namespace {

// Closes every modal message box that shows while act() runs; returns their texts in order.
QStringList closingBoxes(const std::function<void()>& act)
{
    // The timer fires only while an event loop runs, so it catches a box while that box's own
    // modal loop spins inside act(); polling every 10 ms finds each box soon after it opens.
    QStringList texts;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            texts << box->text();
            // Accepting closes the box and ends its modal loop, so act() can go on and return.
            box->accept();
        }
    });
    timer.start();
    act();
    return texts;
}

// A file that cannot be opened reads as an empty array, so a missing file matches neither expected
// content.
QByteArray contentOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST(FileCommandsFailingSteps, SaveAsAndExportsKeepTheEarlierFileAndNameIt)
{
    const SampleTable table(std::vector<Sample>{{61.5, "08-12-2026,14:05:09", "dBA", 0, 0.5},
                                                {72.25, "08-12-2026,14:05:10", "dBA", 0, 0.5},
                                                {55.0, "08-12-2026,14:05:11", "dBA", 0, 0.5}});
    const SampleStatistics stats = statisticsOf(table);
    // Each entry holds the command's name, the file name the stubbed dialog answers with, the
    // exact bytes a successful write must leave, and the call itself.
    const struct {
        const char* name;
        const char* file;
        std::string bytes;
        std::function<bool(const FileCommands&)> act;
    } callers[] = {
        {"Save as", "run.txt", formatDataFile(table.samples()),
         [&](const FileCommands& c) { return c.saveDataFile(nullptr, table.samples()); }},
        {"Export", "run.xls", formatSpreadsheet(table.samples(), stats, SpreadsheetVariant::Monitoring),
         [&](const FileCommands& c) { return c.exportSpreadsheet(nullptr, table.samples(), stats, SpreadsheetVariant::Monitoring); }},
        {"Export CSV", "run.csv", formatCsvFile(table.samples()),
         [&](const FileCommands& c) { return c.exportCsv(nullptr, table.samples()); }},
    };
    const QByteArray earlier = "earlier\n";
    for (const auto& c : callers) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(c.file);
        FileDialogs dialogs;
        // The save dialog is stubbed to return the file in this round's directory, so no dialog
        // opens.
        dialogs.saveFileName = [&](QWidget*, const QString&, const QString&, const QString&) { return path; };
        const FileCommands commands(dialogs);
        // n is the file-system step to fail, starting at the first one.
        long n = 1;
        for (;; ++n) {
            SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(n));
            {
                // The earlier content is written again before every round, so a write that
                // succeeded in the last round cannot hide a later failure.
                QFile f(path);
                ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
                f.write(earlier);
            }
            bool written = false;
            FileFaults::failNthStep(n, EIO);
            const QStringList boxes = closingBoxes([&] { written = c.act(commands); });
            // The step count is read before reset() is called.
            const long steps = FileFaults::stepsTaken();
            FileFaults::reset();

            // Hidden and system entries are listed too, so any leftover file beside the target,
            // whatever its name, fails this check.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{c.file});
            // Each round ends one of two ways: the new bytes with no box, or the earlier file
            // untouched with exactly one box naming the path.
            if (written) {
                EXPECT_TRUE(boxes.isEmpty()) << boxes.join("|").toStdString();
                EXPECT_EQ(contentOf(path).toStdString(), c.bytes);
            } else {
                EXPECT_EQ(boxes, QStringList{QString("Cannot write %1: Input/output error.").arg(path)});
                EXPECT_EQ(contentOf(path), earlier);
            }
            // The armed step was never reached, so every step from 1 to steps has now failed once.
            if (steps < n)
                break;  // this write took fewer steps: every one has failed once
        }
        // n only passes 5 if each of steps 1 to 5 was reached while armed, so this asks every
        // command for at least five steps.
        EXPECT_GE(n, 6) << c.name;
    }
}

}  // namespace
}  // namespace slm
