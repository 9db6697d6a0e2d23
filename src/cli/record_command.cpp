#include "cli/cli_meter.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/progress_line.h"
#include "cli/qt_app.h"

#include "core/files/data_file.h"
#include "core/files/spreadsheet_export.h"
#include "core/run/run_control.h"
#include "core/samples/sampling_rates.h"
#include "io/file_io.h"

#include <cstdio>
#include <optional>
#include <string>

namespace slm::cli {

namespace {

struct RecordOptions {
    double rate = 0.5;
    long count = 0;
    std::string out;
    std::optional<std::string> xls;
};

// Writes what was recorded. Returns kExitOk, or kExitFile with the reason printed.
int writeResults(const CliMeter& meter, const MeterSession& session, const RecordOptions& options)
{
    const SampleTable& table = session.realTimeTable();
    if (table.empty()) {
        meter.say(QString("nothing was recorded; %1 was not written").arg(QString::fromStdString(options.out)));
        return kExitOk;
    }
    const FileWriteResult txt = writeFileAtomically(options.out, formatDataFile(table.samples()));
    if (!txt.ok()) {
        meter.say(QString::fromStdString(txt.error));
        return kExitFile;
    }
    if (options.xls) {
        const FileWriteResult xls = writeFileAtomically(
            *options.xls, formatSpreadsheet(table.samples(), session.runStatistics(), SpreadsheetVariant::Monitoring));
        if (!xls.ok()) {
            meter.say(QString::fromStdString(xls.error));
            return kExitFile;
        }
    }
    return kExitOk;
}

}  // namespace

int runRecord(const std::vector<std::string>& words)
{
    std::set<std::string> valueOptions{"--rate", "--count", "--out", "--xls"};
    std::set<std::string> flags;
    CliMeter::addSourceOptions(valueOptions, flags);
    std::string error;
    const auto args = Arguments::parse(words, valueOptions, flags, &error);
    if (!args)
        return usageError("record", error);
    if (!args->positional().empty())
        return usageError("record", "unexpected argument " + args->positional().front());
    if (const std::string problem = CliMeter::checkSource(*args); !problem.empty())
        return usageError("record", problem);

    RecordOptions options;
    const auto rateText = args->value("--rate");
    const auto rateIndex = rateText ? rateIndexForText(*rateText) : std::nullopt;
    if (!rateIndex)
        return usageError("record", "--rate must be one of 0.1 0.2 0.5 1 1.5 2 2.5 3 5 10");
    options.rate = kSamplingRates[*rateIndex].seconds;
    const auto countText = args->value("--count");
    const auto count = countText ? parseCount(*countText) : std::nullopt;
    if (!count || *count < RunControl::kMinGroupNumber || *count > RunControl::kMaxGroupNumber)
        return usageError("record", "--count must be a whole number from 1 to 40000");
    options.count = *count;
    if (!args->value("--out"))
        return usageError("record", "--out FILE.txt is missing");
    options.out = *args->value("--out");
    options.xls = args->value("--xls");

    auto app = makeCoreApplication();
    CliMeter meter("record");
    if (!meter.open(*args))
        return kExitMeter;
    MeterDriver& driver = meter.driver();
    MeterSession& session = driver.session();
    session.setHoldEndsRun(false);  // HOLD pauses recording; the run goes on until the count
    session.runControl().setGroupNumber(static_cast<int>(options.count));

    ProgressLine progress("slmeter record: ", "samples");
    QObject::connect(&driver, &MeterDriver::sampleAppended, app.get(),
                     [&](qsizetype index, bool, bool) { progress.update(static_cast<long>(index) + 1, options.count); });
    bool done = false;
    const auto finish = [&](int code) {
        if (done)
            return;
        done = true;
        progress.finish();
        driver.stopRun();
        const int written = writeResults(meter, session, options);
        QCoreApplication::exit(written != kExitOk ? written : code);
    };
    QObject::connect(&meter, &CliMeter::ready, app.get(), [&] {
        if (!driver.startRun(options.rate)) {
            meter.say("the meter is not talking");
            QCoreApplication::exit(kExitMeter);
        }
    });
    QObject::connect(&driver, &MeterDriver::runStopped, app.get(), [&](RunStop reason) {
        if (reason == RunStop::LimitReached)
            finish(kExitOk);
    });
    QObject::connect(&meter, &CliMeter::failed, app.get(), [&](const QString& message) {
        meter.say(message);
        finish(kExitMeter);
    });
    QObject::connect(&meter, &CliMeter::interrupted, app.get(), [&] { finish(kExitInterrupted); });
    return QCoreApplication::exec();
}

}  // namespace slm::cli
