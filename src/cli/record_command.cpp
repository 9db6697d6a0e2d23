/*
 * Runs a timed recording from the meter and saves it. Options are checked and every output is
 * probed before the Qt application and the meter open. The ready signal then starts the run, and
 * each sampleAppended goes first to a RecordJournal and then to the progress line. Reaching the
 * count, a meter failure or an interrupt each lead to finish, which stops the run and has
 * writeResults write OUT and the optional spreadsheet and CSV files. The journal is ended only
 * once OUT holds the samples, so until then they survive on disk.
 */
#include "cli/cli_meter.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/progress_line.h"
#include "cli/qt_app.h"

#include "core/common/local_time.h"
#include "core/files/csv_file.h"
#include "core/files/data_file.h"
#include "core/files/spreadsheet_export.h"
#include "core/run/run_control.h"
#include "core/samples/sampling_rates.h"
#include "io/file_io.h"
#include "io/journal_writer.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace slm::cli {

namespace {

struct RecordOptions {
    // Overwritten by the parsed --rate before use, as count is by --count.
    double rate = 0.5;
    long count = 0;
    std::string out;
    std::optional<std::string> xls;
    std::optional<std::string> csv;

    // Every file the run writes at its end, in the order they are written.
    std::vector<std::string> outputs() const
    {
        // OUT comes first, so checkOutputs reports a bad data file before the optional exports.
        std::vector<std::string> files{out};
        if (xls)
            files.push_back(*xls);
        if (csv)
            files.push_back(*csv);
        return files;
    }
};

// Checks that every output can be written, before a run that may last days. Returns
// kExitOk, or kExitFile with the reason (naming the file) printed; nothing is left behind.
int checkOutputs(const RecordOptions& options)
{
    // Stops at the first output that fails and names only that one; the outputs after it are not
    // checked.
    for (const std::string& file : options.outputs()) {
        const FileWriteResult check = checkWritable(file);
        if (!check.ok()) {
            std::fprintf(stderr, "slmeter record: %s\n", check.error.c_str());
            return kExitFile;
        }
    }
    return kExitOk;
}

// The recovery journal of the run: every sample goes to it as it is recorded, so that a crash
// of this process or of the machine loses nothing. It ends (its file goes) once OUT holds the
// samples; while OUT cannot be written it stays, for the desktop program to offer back.
class RecordJournal {
public:
    explicit RecordJournal(const CliMeter& meter) : m_meter(meter)
    {
        // Journals go under the platform's per-application data folder, passed through
        // journalFolder.
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
        m_folder = journalFolder(appData.toStdString());
        // One steady clock times every writer call, so due times from nextDue and elapsed() are on
        // the same scale.
        m_clock.start();
        m_timer.setSingleShot(true);
        // A single-shot timer that poll re-arms for the writer's next due time, so pending writes
        // proceed even when no sample arrives.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { poll(); });
    }

    void begin(double rate)
    {
        // The header's start time is local wall time, but every writer call is timed by the steady
        // clock.
        const WallSeconds now = QDateTime::currentSecsSinceEpoch();
        m_writer.begin(m_folder, JournalHeader{formatSampleTime(toLocalTime(now)), rate}, now, m_clock.elapsed());
        poll();
    }

    void append(const Sample& sample)
    {
        m_writer.append(sample, m_clock.elapsed());
        poll();
    }

    // Everything appended on disk now; true when it all got there.
    bool flush()
    {
        // Errors met while flushing are reported before the result is returned.
        const bool done = m_writer.flushAndWait(m_clock.elapsed());
        report();
        return done;
    }

    void end()
    {
        m_timer.stop();
        m_writer.end();
        report();
    }

    // Where the samples are when OUT could not be written.
    QString whereTheSamplesAre(std::size_t recorded)
    {
        const QString path = QString::fromStdString(m_writer.path());
        if (flush())
            return QString("the %1 samples recorded are kept in %2; the desktop program offers them back at its next start")
                .arg(recorded)
                .arg(path);
        // When the flush fails but part reached the file, the count on disk is given, e.g. 80 of
        // 100 samples; with none on disk the samples are said to be kept nowhere.
        if (m_writer.recordsInFile() > 0)
            return QString("only %1 of the %2 samples recorded could be kept, in %3")
                .arg(m_writer.recordsInFile())
                .arg(recorded)
                .arg(path);
        return QString("the %1 samples recorded could not be kept anywhere").arg(recorded);
    }

private:
    void poll()
    {
        // Polling with the current time lets the writer do whatever is due. The timer is then
        // re-armed for the next due moment, at once if that moment has already passed, or stopped
        // when nothing is pending.
        const SteadyMs now = m_clock.elapsed();
        m_writer.poll(now);
        report();
        if (const std::optional<SteadyMs> due = m_writer.nextDue())
            m_timer.start(static_cast<int>(std::max<SteadyMs>(0, *due - now)));
        else
            m_timer.stop();
    }

    void report()
    {
        // Each error is taken once and printed once, telling the user that recording continues in
        // memory rather than ending.
        const std::string error = m_writer.takeError();
        if (!error.empty())
            m_meter.say(QString("recovery journal: %1 Recording goes on in memory.").arg(QString::fromStdString(error)));
    }

    // Held by reference: the meter must outlive the journal, which runRecord ensures by declaring
    // the journal after it.
    const CliMeter& m_meter;
    std::string m_folder;
    JournalWriter m_writer;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

// Writes what was recorded. Returns kExitOk, or kExitFile with the reason printed. The
// journal ends once OUT holds the samples (or nothing was recorded).
int writeResults(const CliMeter& meter, const MeterSession& session, const RecordOptions& options, RecordJournal& journal)
{
    const SampleTable& table = session.realTimeTable();
    // An empty run ends the journal at once and still succeeds, writing no files at all.
    if (table.empty()) {
        journal.end();
        meter.say(QString("nothing was recorded; %1 was not written").arg(QString::fromStdString(options.out)));
        return kExitOk;
    }
    const FileWriteResult txt = writeFileAtomically(options.out, formatDataFile(table.samples()));
    // On failure the journal is left open and flushed, so the samples stay on disk for the desktop
    // program; the exit is kExitFile.
    if (!txt.ok()) {
        meter.say(QString::fromStdString(txt.error));
        meter.say(journal.whereTheSamplesAre(table.size()));
        return kExitFile;
    }
    // Ended only here, after OUT holds the samples; failures of the other outputs below no longer
    // need the journal.
    journal.end();
    // The other outputs, each formatted only when asked for.
    const auto writeAlso = [&](const std::optional<std::string>& path, const auto& format) {
        if (!path)
            return true;
        const FileWriteResult written = writeFileAtomically(*path, format());
        if (!written.ok())
            meter.say(QString::fromStdString(written.error));
        return written.ok();
    };
    // Because of the &&, a failed spreadsheet write skips the CSV file entirely.
    const bool others
        = writeAlso(options.xls,
                    [&] { return formatSpreadsheet(table.samples(), session.runStatistics(), SpreadsheetVariant::Monitoring); })
          && writeAlso(options.csv, [&] { return formatCsvFile(table.samples()); });
    return others ? kExitOk : kExitFile;
}

}  // namespace

const CommandHelp& recordHelp()
{
    static const CommandHelp help{
        .name = "record",
        .synopsis = "(--port PATH|--demo) --rate SECONDS --count N --out FILE.txt [--xls FILE.xls] [--csv FILE.csv]",
        .summary = "record a run of samples into a data file",
        .description =
            "Samples the meter's level as a run in the desktop program does, N samples one every SECONDS, "
            "and writes them to the text data file FILE.txt (and the spreadsheet export FILE.xls, the CSV file "
            "FILE.csv with millisecond time stamps). "
            "Unlike the desktop program's run, which a hold notice from the meter ends, a hold notice only "
            "pauses this run: while the meter is on HOLD no samples are taken, and sampling goes on to N "
            "once it leaves HOLD. FILE.txt, FILE.xls and FILE.csv are checked before sampling begins. Interrupted "
            "(SIGINT, SIGTERM, SIGHUP, SIGQUIT), or when the meter goes silent, it writes what was "
            "recorded. Every sample also goes to a recovery journal until "
            "the file is written, so a crash loses nothing: the desktop program offers the run back.",
        .options = CliMeter::withSourceOptions({
            {.name = "--rate", .value = "SECONDS",
             .text = "the time between samples: 0.1, 0.2, 0.5, 1, 1.5, 2, 2.5, 3, 5 or 10",
             .completion = Completion::Choices, .choices = "0.1 0.2 0.5 1 1.5 2 2.5 3 5 10"},
            {.name = "--count", .value = "N", .text = "the number of samples, 1 to 40000"},
            {.name = "--out", .value = "FILE.txt", .text = "the text data file to write", .completion = Completion::Files},
            {.name = "--xls", .value = "FILE.xls", .text = "also write the tab-separated spreadsheet export",
             .completion = Completion::Files},
            {.name = "--csv", .value = "FILE.csv",
             .text = "also write the samples as CSV (time,level,unit,rate; ISO 8601 time with milliseconds)",
             .completion = Completion::Files},
        }),
    };
    return help;
}

int runRecord(const std::vector<std::string>& words)
{
    std::string error;
    const auto args = Arguments::parse(words, recordHelp(), &error);
    if (!args)
        return usageError("record", error);
    if (!args->positional().empty())
        return usageError("record", "unexpected argument " + args->positional().front());
    if (const std::string problem = CliMeter::checkSource(*args); !problem.empty())
        return usageError("record", problem);

    RecordOptions options;
    const auto rateText = args->value("--rate");
    // A missing --rate gives no index, and so the same error as an unknown value.
    const auto rateIndex = rateText ? rateIndexForText(*rateText) : std::nullopt;
    if (!rateIndex)
        return usageError("record", "--rate must be one of 0.1 0.2 0.5 1 1.5 2 2.5 3 5 10");
    options.rate = kSamplingRates[*rateIndex].seconds;
    const auto countText = args->value("--count");
    const auto count = countText ? parseCount(*countText) : std::nullopt;
    // The count must lie within the run's group-number limits, which the message gives as 1 to
    // 40000.
    if (!count || *count < RunControl::kMinGroupNumber || *count > RunControl::kMaxGroupNumber)
        return usageError("record", "--count must be a whole number from 1 to 40000");
    options.count = *count;
    if (!args->value("--out"))
        return usageError("record", "--out FILE.txt is missing");
    options.out = *args->value("--out");
    options.xls = args->value("--xls");
    options.csv = args->value("--csv");
    // Outputs are checked before the meter opens, so a bad path fails at once instead of after a
    // long run.
    if (const int checked = checkOutputs(options); checked != kExitOk)
        return checked;

    // The application exists before the meter and the journal, whose timer runs on its event loop.
    auto app = makeCoreApplication();
    CliMeter meter("record");
    if (!meter.open(*args))
        return kExitMeter;
    MeterDriver& driver = meter.driver();
    MeterSession& session = driver.session();
    session.setHoldEndsRun(false);  // HOLD pauses recording; the run goes on until the count
    session.runControl().setGroupNumber(static_cast<int>(options.count));

    RecordJournal journal(meter);
    // The journal's header is written when the driver reports that the run started, with the rate
    // that signal carries.
    QObject::connect(&driver, &MeterDriver::runStarted, app.get(), [&](double rate) { journal.begin(rate); });
    ProgressLine progress("slmeter record: ", "samples");
    // The journal hears of a sample before anything else does.
    QObject::connect(&driver, &MeterDriver::sampleAppended, app.get(), [&](qsizetype index, bool, bool) {
        // The index is that of the new sample in the real-time table; progress counts it from one,
        // e.g. index 0 shows 1/N.
        journal.append(session.realTimeTable()[static_cast<std::size_t>(index)]);
        progress.update(static_cast<long>(index) + 1, options.count);
    });
    bool done = false;
    // Several signals can end the run, e.g. an interrupt arriving after the limit; the done flag
    // makes the stop and the writing happen only once.
    const auto finish = [&](int code) {
        if (done)
            return;
        done = true;
        // The progress line is closed first, so later messages start on a line of their own.
        progress.finish();
        driver.stopRun();
        const int written = writeResults(meter, session, options, journal);
        // A failed write outranks the reason: an interrupt with OUT written exits
        // kExitInterrupted, but with OUT unwritable it exits kExitFile.
        QCoreApplication::exit(written != kExitOk ? written : code);
    };
    QObject::connect(&meter, &CliMeter::ready, app.get(), [&] {
        // A refused start ends the program as a meter fault without writing anything.
        if (!driver.startRun(options.rate)) {
            meter.say("the meter is not talking");
            QCoreApplication::exit(kExitMeter);
        }
    });
    QObject::connect(&driver, &MeterDriver::runStopped, app.get(), [&](RunStop reason) {
        // Other stop reasons are ignored by this handler.
        if (reason == RunStop::LimitReached)
            finish(kExitOk);
    });
    QObject::connect(&meter, &CliMeter::failed, app.get(), [&](const QString& message) {
        meter.say(message);
        finish(kExitMeter);
    });
    QObject::connect(&meter, &CliMeter::interrupted, app.get(), [&] { finish(kExitInterrupted); });
    // The exit code comes from QCoreApplication::exit, called by finish or by the ready handler.
    return QCoreApplication::exec();
}

}  // namespace slm::cli
