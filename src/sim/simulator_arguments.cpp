/*
 * Turns the simulator's command-line words into SimulatorArguments and supplies the help text that
 * documents them. Parsing walks the words once. Each option is either a flag or takes the
 * following word as its value, and value ranges are checked as they are read. The first failure
 * ends parsing with a message through bad(). The level or wave choice and the seed are gathered in
 * locals and combined into the level profile only after the loop, so the order of --seed, --level
 * and --wave does not matter.
 */
#include "sim/simulator_arguments.h"

#include "slm_version.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace slm {

namespace {

// Accepts only text that strtod consumes entirely as a finite double. A nonzero errno catches
// out-of-range values, end == c_str catches text with no digits, a nonzero *end rejects trailing
// characters as in "10x", and isfinite rejects "inf" and "nan". Leading whitespace is still
// accepted by strtod.
bool toNumber(const std::string& text, double* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtod sets errno only on failure, so it is cleared first; a value left over from an earlier
    // call would otherwise reject valid text.
    errno = 0;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

// Same acceptance rules as toNumber, but base 10. "0x10" stops at the x and is rejected, while
// "08" reads as 8. Values beyond the range of long set ERANGE and are refused.
bool toInteger(const std::string& text, long* value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0')
        return false;
    *value = v;
    return true;
}

}  // namespace

// Built on the first call as a function-local static and returned by reference, so every caller
// shares one object.
const ProgramHelp& simulatorHelp()
{
    static const ProgramHelp help{
        .program = "slmeter-sim",
        .version = SLM_VERSION,
        .title = "a simulated sound level meter on a pseudo-terminal",
        .main = {
            .synopsis = "[options]",
            .description =
                "A simulated sound level meter on a pseudo-terminal. Prints the device path to open on its "
                "first line, then runs until interrupted (SIGINT or SIGTERM). It sends live frames with its "
                "clock, acts on the keys it receives as the meter does, answers the logger download request "
                "and injects faults on demand.\n\n"
                "Example: slmeter monitor --port \"$(slmeter-sim --chunks --garbage | head -1)\"",
            .options = {
                {.name = "--rate", .value = "N", .text = "live frames per second (0.1..100, default 10)"},
                {.name = "--unpaced",
                 .text = "send frames as fast as the port takes them; their levels and clock still advance 1/N s "
                         "per frame (for soak tests)"},
                {.name = "--level", .value = "DB", .text = "a constant level (default: a sound-like wave)"},
                {.name = "--wave", .value = "BASE", .text = "a sound-like wave around BASE dB (default 60)"},
                {.name = "--seed", .value = "N", .text = "seed of the wave, the chunking and the garbage (default 1)"},
                {.name = "--weighting", .value = "A|C", .text = "weighting at power-on (default A)",
                 .completion = Completion::Choices, .choices = "A C"},
                {.name = "--range", .value = "N",
                 .text = "range at power-on: 1 30-80, 2 50-100, 3 80-130, 4 auto (default 4)",
                 .completion = Completion::Choices, .choices = "1 2 3 4"},
                {.name = "--slow", .text = "SLOW time weighting at power-on (default FAST)"},
                {.name = "--clock-offset", .value = "S",
                 .text = "the meter's clock runs S seconds ahead of the PC's (may be negative)"},
                {.name = "--logger", .value = "KIND",
                 .text = "demo (default): three stored groups; empty: nothing stored; none: the download request "
                         "is never answered; damaged: the demo groups with a reading before the first group "
                         "header and one that is not decimal",
                 .completion = Completion::Choices, .choices = "demo empty none damaged"},
                {.name = "--requests", .value = "N", .text = "answer only every Nth download request (default 1)"},
                {.name = "--display-tags", .value = "on|off",
                 .text = "A5 0B / A5 0C display tags in live frames (default on)", .completion = Completion::Choices,
                 .choices = "on off"},
                {.name = "--chunks", .text = "send in random pieces with pauses between them", .heading = "faults"},
                {.name = "--chunk-gap", .value = "MS", .text = "the pause between pieces (default 120)"},
                {.name = "--garbage", .text = "inert bytes between live frames"},
                {.name = "--noise-only",
                 .text = "inert bytes in place of every live frame (the link stays alive, no reading arrives)"},
                {.name = "--hold-every", .value = "S", .text = "a hold notice (FF) every S seconds"},
                {.name = "--silence-at", .value = "S", .text = "send nothing from S seconds after the start on ..."},
                {.name = "--silence-for", .value = "D", .text = "... for D seconds (both or neither)"},
                {.name = "--hang-up-at", .value = "S", .text = "hang up S seconds after the start, then exit"},
                {.name = "--verbose", .text = "report received keys and download requests on stderr",
                 .heading = "output"},
                {.name = "--frame-log", .value = "FILE",
                 .text = "write every live frame sent to FILE, one line of hex bytes each, and each hold notice "
                         "sent as the line ff, in the order sent",
                 .completion = Completion::Files},
                {.name = "--version", .text = "print the version and exit"},
                {.name = "--help", .text = "print this help and exit"},
            },
        },
        .exitCodes = {{0, "success"}, {1, "the pseudo-terminal or the frame log cannot be made"}, {2, "usage"}},
        .seeAlso = {"slmeter(1)"},
    };
    return help;
}

// Returns nullopt, writing the message to *error when error is non-null, at the first bad word.
// For example, "--rate 5 --slow" yields 5 frames per second with SLOW weighting, and "--rate"
// alone fails with "--rate needs a number".
std::optional<SimulatorArguments> parseSimulatorArguments(const std::vector<std::string>& words, std::string* error)
{
    SimulatorArguments a;
    auto bad = [&](const std::string& message) -> std::optional<SimulatorArguments> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // Without --level or --wave, the profile is a wave around 60 dB seeded with 1.
    bool haveLevel = false;
    double waveBase = 60.0;
    double constantLevel = 0.0;
    long seed = 1;

    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Advances i past the consumed word, so the loop's ++i lands on the next option. It fails
        // only when the option is the last word. The next word is taken even if it looks like an
        // option: "--rate --slow" reads "--slow" as the value and then fails the number check.
        auto value = [&](std::string* out) {
            if (i + 1 >= words.size())
                return false;
            *out = words[++i];
            return true;
        };
        std::string v;
        double d = 0;
        long n = 0;
        if (w == "--help" || w == "-h") {
            a.help = true;
        } else if (w == "--version") {
            a.version = true;
        } else if (w == "--slow") {
            a.options.indicators.fast = false;
        } else if (w == "--chunks") {
            a.options.randomChunks = true;
        } else if (w == "--garbage") {
            a.options.garbage = true;
        } else if (w == "--noise-only") {
            a.options.noiseOnly = true;
        } else if (w == "--verbose") {
            a.verbose = true;
        } else if (w == "--unpaced") {
            a.options.unpaced = true;
        } else if (w == "--rate" || w == "--level" || w == "--wave" || w == "--hold-every" || w == "--silence-at"
                   || w == "--silence-for" || w == "--hang-up-at") {
            // One number check covers all seven options; each option's own limits follow.
            if (!value(&v) || !toNumber(v, &d))
                return bad(w + " needs a number");
            if (w == "--rate") {
                if (d < 0.1 || d > 100.0)
                    return bad("--rate must be between 0.1 and 100");
                a.options.framesPerSecond = d;
            } else if (w == "--level" || w == "--wave") {
                if (d < 0.0 || d > 199.9)
                    return bad(w + " must be between 0 and 199.9 dB");
                // Each of --level and --wave resets haveLevel, so the later one wins. For example,
                // "--level 70 --wave 50" gives a wave around 50.
                if (w == "--level") {
                    haveLevel = true;
                    constantLevel = d;
                } else {
                    haveLevel = false;
                    waveBase = d;
                }
            } else if (d < 0) {
                return bad(w + " must not be negative");
            } else if (w == "--hold-every") {
                a.holdEverySeconds = d;
            } else if (w == "--silence-at") {
                a.silenceAtSeconds = d;
            } else if (w == "--silence-for") {
                a.silenceForSeconds = d;
            } else {
                a.hangUpAtSeconds = d;
            }
        } else if (w == "--seed" || w == "--range" || w == "--requests" || w == "--chunk-gap" || w == "--clock-offset") {
            if (!value(&v) || !toInteger(v, &n))
                return bad(w + " needs a whole number");
            // --clock-offset is taken before the non-negative check, so it alone of these integer
            // options may be negative.
            if (w == "--clock-offset") {
                a.options.clockOffsetSeconds = n;
            } else if (n < 0) {
                return bad(w + " must not be negative");
            } else if (w == "--seed") {
                seed = n;
            } else if (w == "--range") {
                if (n < 1 || n > 4)
                    return bad("--range must be 1, 2, 3 or 4");
                a.options.indicators.rangeCode = static_cast<int>(n);
            } else if (w == "--requests") {
                if (n < 1 || n > 1000)
                    return bad("--requests must be between 1 and 1000");
                a.options.requestsBeforeAnswer = static_cast<int>(n);
            } else {
                // Only --chunk-gap remains here, limited to 0 through 10000 ms.
                if (n > 10000)
                    return bad("--chunk-gap must be at most 10000 ms");
                a.options.chunkGapMs = static_cast<int>(n);
            }
        } else if (w == "--frame-log") {
            if (!value(&v) || v.empty())
                return bad("--frame-log needs a file name");
            a.frameLog = v;
        } else if (w == "--weighting") {
            // The letter is accepted in either case; any other letter, including a missing value,
            // gives the usage error.
            if (!value(&v) || (v != "A" && v != "C" && v != "a" && v != "c"))
                return bad("--weighting needs A or C");
            a.options.indicators.weightingA = v == "A" || v == "a";
        } else if (w == "--logger") {
            if (!value(&v))
                return bad("--logger needs demo, empty, none or damaged");
            // demo and damaged load the same groups; damaged only additionally sets damagedLogger.
            if (v == "demo" || v == "damaged") {
                a.options.loggerGroups = demoLoggerGroups();
                a.options.answersDownloads = true;
                a.options.damagedLogger = v == "damaged";
            } else if (v == "empty") {
                a.options.loggerGroups.clear();
                a.options.answersDownloads = true;
            } else if (v == "none") {
                // none only turns answering off and leaves any groups loaded by an earlier
                // --logger in place.
                a.options.answersDownloads = false;
            } else {
                return bad("--logger needs demo, empty, none or damaged");
            }
        } else if (w == "--display-tags") {
            if (!value(&v) || (v != "on" && v != "off"))
                return bad("--display-tags needs on or off");
            a.options.displayTags =
                v == "on" ? LiveFrameWriter::DisplayTags::DigitsAndBar : LiveFrameWriter::DisplayTags::None;
        } else {
            return bad("unknown option " + w);
        }
    }
    // Passes only when silenceAtSeconds >= 0 and silenceForSeconds > 0 agree. Since negatives were
    // already refused, "--silence-at 5 --silence-for 0" is rejected as if --silence-for were
    // absent.
    if ((a.silenceAtSeconds >= 0) != (a.silenceForSeconds > 0))
        return bad("--silence-at and --silence-for go together");
    // The long seed is converted to 32 bits, so values above 4294967295 wrap modulo 2^32. The same
    // seed also seeds the wave on the next line, which is why it is applied after the loop.
    a.options.seed = static_cast<std::uint32_t>(seed);
    a.options.profile = haveLevel ? LevelProfile::constant(constantLevel)
                                  : LevelProfile::wave(static_cast<std::uint32_t>(seed), waveBase);
    return a;
}

}  // namespace slm
