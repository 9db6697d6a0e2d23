#pragma once

#include "core/publish/broker_url.h"

#include <optional>
#include <string>
#include <vector>

namespace slm::cli {

// What slmeter log was asked to do, from its command line and its --config file.
struct LogOptions {
    std::string port;  // empty with demo
    bool demo = false;
    std::string store;
    double rate = 1.0;       // seconds, one of the ten sampling rates
    long interval = 60;      // seconds, divides a day
    std::string station;     // [A-Za-z0-9_-]+; the host name by default
    std::optional<BrokerUrl> mqtt;
    std::string topicPrefix = "slmeter";
    std::string mqttUser;
    std::string mqttPassword;  // read from --mqtt-password-file
    std::string mqttCa;
    bool haDiscovery = false;
    std::optional<int> retentionDays;
};

struct LogOptionsResult {
    LogOptions options;
    // Set when the options cannot be used: the exit code, with the message already printed
    // (a usage error, or a file that cannot be read).
    std::optional<int> exitCode;
};

// Reads the options. A --config FILE supplies any option the command line does not give
// (the command line wins; --port or --demo there replace both from the file).
LogOptionsResult parseLogOptions(const std::vector<std::string>& words, const std::string& hostName);

}  // namespace slm::cli
