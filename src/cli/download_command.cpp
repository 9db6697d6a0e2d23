/*
 * Implements the download subcommand. It checks the arguments and the output folder before
 * touching the meter, opens the meter through CliMeter, requests the logger memory once the meter
 * talks, and on success writes one group-N.txt per group and prints the group list. The event
 * handlers in runDownload share a done flag through finish(), so the first outcome sets the exit
 * code and later signals change nothing. checkOutputFolder and writeGroups both recognise group
 * files through groupFilesIn().
 */
#include "cli/cli_meter.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/progress_line.h"
#include "cli/qt_app.h"
#include "cli/standard_output.h"

#include "core/files/data_file.h"
#include "core/protocol/skipped_readings.h"
#include "core/samples/group_list.h"
#include "io/file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace slm::cli {

namespace {

bool isGroupFileName(const QString& name)
{
    // Matches names such as group-3.txt; the pattern fixes only the prefix and the suffix, so
    // group-.txt or group-old.txt match too.
    static const QRegularExpression pattern("^group-.*\\.txt$");
    return pattern.match(name).hasMatch();
}

// The group files already in dir (names only); none when dir does not exist.
QStringList groupFilesIn(const QString& dir)
{
    QStringList found;
    // QDir::System and QDir::Hidden widen the listing beyond plain visible files before the name
    // filter applies.
    for (const QString& name : QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden))
        if (isGroupFileName(name))
            found.push_back(name);
    return found;
}

// Checks, before the request, that the group files can go to dir: an existing folder that
// this process may write and that holds no group files (unless overwrite), or a folder still
// to be made under one it may write. Empty when fine, otherwise the reason naming dir.
QString checkOutputFolder(const QString& dir, bool overwrite)
{
    const QFileInfo info(dir);
    if (info.exists()) {
        if (!info.isDir())
            return QString("%1 is not a folder").arg(dir);
        // access() checks write and search permission as this process has them, so a folder it
        // cannot enter or write is refused with the system's reason.
        if (::access(QFile::encodeName(dir).constData(), W_OK | X_OK) != 0)
            return QString("cannot write to the folder %1: %2").arg(dir, QString::fromLocal8Bit(std::strerror(errno)));
        if (const QStringList earlier = groupFilesIn(dir); !overwrite && !earlier.isEmpty())
            return QString("the folder %1 already holds group files (%2); give --overwrite to replace them")
                .arg(dir, earlier.join(", "));
        return {};
    }
    // The nearest folder that exists must let the missing ones be made.
    QString parent = QFileInfo(QDir::cleanPath(QDir(dir).absolutePath())).path();
    while (!QFileInfo::exists(parent) && parent != QFileInfo(parent).path())
        parent = QFileInfo(parent).path();
    if (!QFileInfo(parent).isDir() || ::access(QFile::encodeName(parent).constData(), W_OK | X_OK) != 0)
        return QString("cannot create the folder %1").arg(dir);
    return {};
}

// After a download succeeded: makes dir, writes one text data file per group number
// (replacing a file of the same name), removes the other group files an earlier download
// left when overwrite is given, then prints the group list. Returns the exit code.
int writeGroups(const CliMeter& meter, const SampleTable& table, const QString& dir)
{
    if (!QDir().mkpath(dir)) {
        meter.say(QString("cannot create the folder %1").arg(dir));
        return kExitFile;
    }
    // The listing is taken before writing, so only files from an earlier download are candidates
    // for removal. checkOutputFolder refused a folder holding group files unless --overwrite was
    // given, so without it this is normally empty.
    const QStringList earlier = groupFilesIn(dir);
    const std::vector<GroupRow> rows = buildGroupList(table);
    QSet<QString> written;
    for (const GroupRow& row : rows) {
        const QString name = QString("group-%1.txt").arg(row.group);
        // Two rows with the same group number map to the same file name; the file is written for
        // the first and the rest are skipped.
        if (written.contains(name))
            continue;
        written.insert(name);
        const ShownGroup group = selectGroup(table, row.group);
        const QString path = QDir(dir).filePath(name);
        const FileWriteResult result = writeFileAtomically(path.toStdString(), formatDataFile(group.samples.samples()));
        // The first failed write stops the command, leaving the files written so far and skipping
        // the removal of earlier ones.
        if (!result.ok()) {
            meter.say(QString::fromStdString(result.error));
            return kExitFile;
        }
    }
    for (const QString& name : earlier) {
        if (!written.contains(name) && !QFile::remove(QDir(dir).filePath(name))) {
            meter.say(QString("cannot remove the earlier group file %1").arg(QDir(dir).filePath(name)));
            return kExitFile;
        }
    }

    std::string listing = "ID\tData Time\tUnit\tSampling Rate\tNums\n";
    for (const GroupRow& row : rows) {
        char line[256];
        // Every row is listed, including rows whose file was skipped above as a duplicate.
        std::snprintf(line, sizeof line, "%d\t%s\t%s\t%.2f\t%ld\n", row.group, row.timeText.c_str(), row.unit.c_str(),
                      row.sampleRate, row.count);
        listing += line;
    }
    // The files are written; a reader of the list that went away ends the command as an
    // interrupt would.
    return writeStandardOutput(listing) ? kExitOk : kExitInterrupted;
}

}  // namespace

const CommandHelp& downloadHelp()
{
    static const CommandHelp help{
        .name = "download",
        .synopsis = "(--port PATH|--demo) --out-dir DIR [--overwrite]",
        .summary = "download the meter's logger memory",
        .description = "Asks the meter for its logger memory, prints the list of stored groups (ID, time, unit, "
                       "sampling rate, number of samples) and writes each group to DIR/group-ID.txt as a text "
                       "data file. DIR is checked before the request and made only once the download "
                       "succeeded; a DIR that already holds group files is refused unless --overwrite is given. "
                       "Readings the meter sent that could not be read are counted on standard error. "
                       "It fails when the meter does not answer within 5 seconds.",
        .options = CliMeter::withSourceOptions({
            {.name = "--out-dir", .value = "DIR", .text = "the folder for the group files",
             .completion = Completion::Directories},
            {.name = "--overwrite",
             .text = "replace the group files already in DIR: after a download succeeded, its files are written "
                     "and the other group-*.txt files there are removed"},
        }),
    };
    return help;
}

int runDownload(const std::vector<std::string>& words)
{
    std::string error;
    const auto args = Arguments::parse(words, downloadHelp(), &error);
    if (!args)
        return usageError("download", error);
    if (!args->positional().empty())
        return usageError("download", "unexpected argument " + args->positional().front());
    if (const std::string problem = CliMeter::checkSource(*args); !problem.empty())
        return usageError("download", problem);
    if (!args->value("--out-dir"))
        return usageError("download", "--out-dir DIR is missing");
    const QString dir = QString::fromStdString(*args->value("--out-dir"));

    // The application is made before any Qt object below; the folder check runs only after the
    // arguments are valid and before the meter is opened.
    auto app = makeCoreApplication();
    if (const QString problem = checkOutputFolder(dir, args->has("--overwrite")); !problem.isEmpty()) {
        std::fprintf(stderr, "slmeter download: %s\n", problem.toLocal8Bit().constData());
        return kExitFile;
    }
    CliMeter meter("download");
    if (!meter.open(*args))
        return kExitMeter;
    MeterDriver& driver = meter.driver();
    bool done = false;
    // QCoreApplication::exit only makes exec() return later, so queued events can still reach
    // these handlers; done keeps the first code.
    const auto finish = [&done](int code) {
        if (!done) {
            done = true;
            QCoreApplication::exit(code);
        }
    };

    QObject::connect(&meter, &CliMeter::ready, app.get(), [&] {
        std::fprintf(stderr, "slmeter download: requesting the logger memory\n");
        // Reached once, when the meter first talks, since CliMeter emits ready() at most once.
        if (driver.startDownload() != MeterSession::DownloadStart::Started) {
            meter.say("the meter is not talking");
            finish(kExitMeter);
        }
    });
    ProgressLine progress("slmeter download: ", "bytes");
    QObject::connect(&driver, &MeterDriver::downloadProgress, app.get(),
                     [&](long received, int expected) { progress.update(received, expected); });
    QObject::connect(&driver, &MeterDriver::downloadEnded, app.get(), [&](DownloadResult result) {
        progress.finish();
        if (done)
            return;  // the reason (a lost link, an interrupt) was already given
        switch (result) {
        case DownloadResult::Complete:
        // An empty logger counts as success too and goes through writeGroups like a complete
        // download.
        case DownloadResult::EmptyLogger:
            if (const std::string skipped = skippedReadingsText(driver.session().skippedReadings()); !skipped.empty())
                meter.say(QString::fromStdString(skipped));
            finish(writeGroups(meter, driver.session().loggerTable(), dir));
            return;
        case DownloadResult::NoAnswer:
            meter.say("the meter did not answer the download request");
            break;
        case DownloadResult::LinkSilent:
            meter.say("Occur an error: the meter went silent during the download");
            break;
        case DownloadResult::TimedOut:
            meter.say("Occur an error: the download did not end within 250 seconds");
            break;
        // A cancelled download is an interrupt, not a meter problem, so it gets kExitInterrupted
        // and no message.
        case DownloadResult::Cancelled:
            finish(kExitInterrupted);
            return;
        }
        // NoAnswer, LinkSilent and TimedOut each printed their reason above and all end here with
        // kExitMeter.
        finish(kExitMeter);
    });
    QObject::connect(&meter, &CliMeter::failed, app.get(), [&](const QString& message) {
        if (!done) {
            meter.say(message);
            finish(kExitMeter);
        }
    });
    // The interrupt cancels the download and sets kExitInterrupted at once, so any later
    // downloadEnded finds done set.
    QObject::connect(&meter, &CliMeter::interrupted, app.get(), [&] { driver.cancelDownload(); finish(kExitInterrupted); });
    // exec() returns the code of the first finish(). The handlers' reference captures stay valid
    // because every local lives until exec() returns.
    return QCoreApplication::exec();
}

}  // namespace slm::cli
