#include "cli/cli_meter.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/progress_line.h"
#include "cli/qt_app.h"

#include "core/files/data_file.h"
#include "core/samples/group_list.h"
#include "io/file_io.h"

#include <QDir>

#include <cstdio>
#include <set>
#include <string>

namespace slm::cli {

namespace {

// Prints the group list and writes one text data file per group number.
int writeGroups(const CliMeter& meter, const SampleTable& table, const QString& dir)
{
    std::printf("ID\tData Time\tUnit\tSampling Rate\tNums\n");
    const std::vector<GroupRow> rows = buildGroupList(table);
    for (const GroupRow& row : rows)
        std::printf("%d\t%s\t%s\t%.2f\t%ld\n", row.group, row.timeText.c_str(), row.unit.c_str(), row.sampleRate, row.count);
    std::fflush(stdout);

    std::set<int> written;
    for (const GroupRow& row : rows) {
        if (!written.insert(row.group).second)
            continue;
        const ShownGroup group = selectGroup(table, row.group);
        const QString path = QDir(dir).filePath(QString("group-%1.txt").arg(row.group));
        const FileWriteResult result = writeFileAtomically(path.toStdString(), formatDataFile(group.samples.samples()));
        if (!result.ok()) {
            meter.say(QString::fromStdString(result.error));
            return kExitFile;
        }
    }
    return kExitOk;
}

}  // namespace

const CommandHelp& downloadHelp()
{
    static const CommandHelp help{
        .name = "download",
        .synopsis = "(--port PATH|--demo) --out-dir DIR",
        .summary = "download the meter's logger memory",
        .description = "Asks the meter for its logger memory, prints the list of stored groups (ID, time, unit, "
                       "sampling rate, number of samples) and writes each group to DIR/group-ID.txt as a text "
                       "data file. It fails when the meter does not answer within 5 seconds.",
        .options = CliMeter::withSourceOptions({
            {.name = "--out-dir", .value = "DIR", .text = "the folder for the group files",
             .completion = Completion::Directories},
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

    auto app = makeCoreApplication();
    if (!QDir().mkpath(dir)) {
        std::fprintf(stderr, "slmeter download: cannot create the folder %s\n", dir.toLocal8Bit().constData());
        return kExitFile;
    }
    CliMeter meter("download");
    if (!meter.open(*args))
        return kExitMeter;
    MeterDriver& driver = meter.driver();
    bool done = false;
    const auto finish = [&done](int code) {
        if (!done) {
            done = true;
            QCoreApplication::exit(code);
        }
    };

    QObject::connect(&meter, &CliMeter::ready, app.get(), [&] {
        std::fprintf(stderr, "slmeter download: requesting the logger memory\n");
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
        switch (result) {
        case DownloadResult::Complete:
        case DownloadResult::EmptyLogger:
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
        case DownloadResult::Cancelled:
            finish(kExitInterrupted);
            return;
        }
        finish(kExitMeter);
    });
    QObject::connect(&meter, &CliMeter::failed, app.get(), [&](const QString& message) {
        if (!done) {
            meter.say(message);
            finish(kExitMeter);
        }
    });
    QObject::connect(&meter, &CliMeter::interrupted, app.get(), [&] { driver.cancelDownload(); finish(kExitInterrupted); });
    return QCoreApplication::exec();
}

}  // namespace slm::cli
