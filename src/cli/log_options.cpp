/*
 * Turns slmeter log's words into LogOptions or an exit code. The command line is parsed against
 * logHelp(). With --config, the file's entries become extra option words, skipping any the command
 * line already gives. The combined words are then parsed again, and every value is checked in
 * turn. Usage errors and unreadable files map to different exit codes through usage and
 * fileTrouble.
 */
#include "cli/log_options.h"

#include "cli/arguments.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/input_file.h"
#include "core/acoustics/interval_levels.h"
#include "core/common/option_file.h"
#include "core/publish/mqtt_topics.h"
#include "core/samples/sampling_rates.h"
#include "io/file_io.h"


namespace slm::cli {

namespace {

constexpr const char* kCommand = "log";

// The message is printed by usageError; the result carries only the exit code, as LogOptionsResult
// requires.
LogOptionsResult usage(const std::string& message)
{
    LogOptionsResult r;
    r.exitCode = usageError(kCommand, message);
    return r;
}

LogOptionsResult fileTrouble(const std::string& message)
{
    LogOptionsResult r;
    r.exitCode = fileProblem(kCommand, message);
    return r;
}

// Whether `option` is one of the command's, and whether it takes a value.
std::optional<bool> takesValue(const std::string& option)
{
    // The help's option table is the only list of the command's options, so a new option there is
    // accepted here too.
    for (const auto& [name, value] : optionNames(logHelp()))
        if (name == option)
            return value;
    return std::nullopt;
}

// The words a config file stands for, leaving out what the command line gives itself.
std::optional<std::vector<std::string>> configWords(const std::string& path, const Arguments& commandLine,
                                                    std::string& error, bool& fileError)
{
    // A config file over 1 MiB is refused like an unreadable one.
    const FileReadResult file = readFile(path, 1024 * 1024);
    if (!file.ok()) {
        error = file.error;
        // fileError tells a file that cannot be read (a file problem exit) from one with bad
        // contents (a usage error).
        fileError = true;
        return std::nullopt;
    }
    const OptionFileResult parsed = parseOptionFile(file.bytes);
    if (!parsed.ok()) {
        error = path + " " + parsed.error;
        return std::nullopt;
    }
    // --port and --demo exclude each other, so either one on the command line drops both from the
    // file. Without this, a file's port plus a command-line --demo would fail the either-or check.
    const bool sourceGiven = commandLine.has("--port") || commandLine.has("--demo");
    std::vector<std::string> words;
    for (const OptionFileEntry& e : parsed.entries) {
        const std::string where = path + " line " + std::to_string(e.line) + ": ";
        const std::string option = "--" + e.key;
        if (e.key == "config") {
            error = where + "a config file cannot name another";
            return std::nullopt;
        }
        const std::optional<bool> value = takesValue(option);
        if (!value) {
            error = where + "unknown key " + e.key;
            return std::nullopt;
        }
        const bool isFlag = !*value;
        // The command line wins: an option it already gives is skipped in the file rather than
        // doubled.
        if (commandLine.has(option) || (sourceGiven && (e.key == "port" || e.key == "demo")))
            continue;
        if (isFlag) {
            if (e.value != "true" && e.value != "false") {
                error = where + e.key + " takes true or false";
                return std::nullopt;
            }
            // A flag set to "false" adds no word at all, which is the same as leaving it out.
            if (e.value == "true")
                words.push_back(option);
            continue;
        }
        words.push_back(option);
        words.push_back(e.value);
    }
    return words;
}

}  // namespace

LogOptionsResult parseLogOptions(const std::vector<std::string>& commandWords, const std::string& hostName)
{
    std::string error;
    auto args = Arguments::parse(commandWords, logHelp(), &error);
    if (!args)
        return usage(error);
    if (!args->positional().empty())
        return usage("unexpected argument " + args->positional().front());
    if (const auto config = args->value("--config")) {
        bool fileError = false;
        const auto extra = configWords(*config, *args, error, fileError);
        if (!extra)
            return fileError ? fileTrouble(error) : usage(error);
        // The file's words come first and the command line's after them; the whole list is parsed
        // again, since the first parse knew nothing of the file.
        std::vector<std::string> words = *extra;
        words.insert(words.end(), commandWords.begin(), commandWords.end());
        args = Arguments::parse(words, logHelp(), &error);
        if (!args)
            return usage(error);
    }

    LogOptionsResult result;
    LogOptions& o = result.options;
    o.demo = args->has("--demo");
    o.port = args->value("--port").value_or("");
    // Both given or neither given are equal, so either case is refused.
    if (o.demo == args->has("--port"))
        return usage("give either --port PATH or --demo");
    if (!args->value("--store"))
        return usage("--store FILE.sqlite is missing");
    o.store = *args->value("--store");

    if (const auto rate = args->value("--rate")) {
        const auto index = rateIndexForText(*rate);
        if (!index)
            return usage("--rate must be one of 0.1 0.2 0.5 1 1.5 2 2.5 3 5 10");
        o.rate = kSamplingRates[*index].seconds;
    }
    if (const auto interval = args->value("--interval")) {
        const auto seconds = parseCount(*interval);
        // A count such as 600 passes when isIntervalLength accepts it; the message lists 60, 300,
        // 900 and 3600 as examples.
        if (!seconds || !isIntervalLength(*seconds))
            return usage("--interval must be a whole number of seconds that divides a day (60, 300, 900, 3600, ...)");
        o.interval = *seconds;
    }
    // The host name is checked like a given id; the message says when it came from the host name.
    o.station = args->value("--station").value_or(hostName);
    if (!isValidStationId(o.station))
        return usage("the station id \"" + o.station + "\" may hold only A-Z, a-z, 0-9, _ and -"
                     + (args->has("--station") ? "" : " (it is the host name; give --station ID)"));
    if (const auto days = args->value("--retention-days")) {
        const auto n = parseCount(*days);
        // Values from 1 to 36500 days are accepted, so 0 or 40000 is refused.
        if (!n || *n < 1 || *n > 36500)
            return usage("--retention-days must be a whole number of days from 1 to 36500");
        o.retentionDays = static_cast<int>(*n);
    }

    // These options mean nothing without a broker, so giving any of them without --mqtt is an
    // error rather than ignored.
    const bool mqttOnly = args->has("--topic-prefix") || args->has("--mqtt-user") || args->has("--mqtt-password-file")
                       || args->has("--mqtt-ca") || args->has("--ha-discovery");
    const auto url = args->value("--mqtt");
    if (!url) {
        if (mqttOnly)
            return usage("--topic-prefix, --mqtt-user, --mqtt-password-file, --mqtt-ca and --ha-discovery need --mqtt URL");
        return result;
    }
    const BrokerUrlResult broker = parseBrokerUrl(*url);
    if (!broker.ok())
        return usage(broker.error);
    o.mqtt = broker.url;
    o.topicPrefix = args->value("--topic-prefix").value_or(kDefaultTopicPrefix);
    if (!isValidTopicPrefix(o.topicPrefix))
        return usage("--topic-prefix must not be empty, end in '/' or hold '+' or '#'");
    o.mqttUser = args->value("--mqtt-user").value_or("");
    o.mqttCa = args->value("--mqtt-ca").value_or("");
    o.haDiscovery = args->has("--ha-discovery");
    if (!o.mqttCa.empty() && !broker.url.tls)
        return usage("--mqtt-ca needs an mqtts:// URL");
    if (const auto passwordFile = args->value("--mqtt-password-file")) {
        if (o.mqttUser.empty())
            return usage("--mqtt-password-file needs --mqtt-user");
        // passwordAllowed decides, from the broker URL, whether a password may be sent; if not,
        // the file is not even read.
        if (!passwordAllowed(broker.url))
            return usage("refusing to send the MQTT password without TLS to " + broker.url.host
                         + ": use mqtts:// or a broker on this machine");
        const FileReadResult file = readFile(*passwordFile, 64 * 1024);
        if (!file.ok())
            return fileTrouble(file.error);
        // The first line, without its line end.
        o.mqttPassword = file.bytes.substr(0, file.bytes.find_first_of("\r\n"));
        // An empty first line is refused even if later lines hold text.
        if (o.mqttPassword.empty())
            return usage("the password file " + *passwordFile + " is empty");
    }
    return result;
}

}  // namespace slm::cli
