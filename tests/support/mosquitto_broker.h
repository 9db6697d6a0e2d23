#pragma once

// A real mosquitto broker of a test's own: a private configuration and persistence folder in
// a temporary folder, listening on a free port of the loopback, started and stopped by the
// test (never a system service). Tests skip when the mosquitto binary is not installed.

#include "e2e/process.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fstream>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace slm::test {

inline std::string mosquittoBinary()
{
    for (const char* path : {"/usr/sbin/mosquitto", "/usr/local/sbin/mosquitto", "/usr/bin/mosquitto"}) {
        if (::access(path, X_OK) == 0)
            return path;
    }
    return {};
}

// A TCP port on 127.0.0.1 that nothing listens on right now.
inline int freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
        port = ntohs(addr.sin_port);
    ::close(fd);
    return port;
}

inline bool acceptsConnections(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

class MosquittoBroker {
public:
    struct Options {
        bool persistence = false;
        std::string passwordFile;  // empty: anonymous clients allowed
        std::string certFile;      // with keyFile: a second listener, with TLS, on tlsPort()
        std::string keyFile;
    };

    explicit MosquittoBroker(Options options) : m_options(std::move(options)), m_port(freeLoopbackPort())
    {
        std::ofstream conf(configPath());
        // Settings apply to every listener.
        conf << "per_listener_settings false\n";
        conf << "allow_anonymous " << (m_options.passwordFile.empty() ? "true" : "false") << "\n";
        if (!m_options.passwordFile.empty())
            conf << "password_file " << m_options.passwordFile << "\n";
        conf << "listener " << m_port << " 127.0.0.1\n";
        if (!m_options.certFile.empty()) {
            do
                m_tlsPort = freeLoopbackPort();
            while (m_tlsPort == m_port);
            conf << "listener " << m_tlsPort << " 127.0.0.1\n";
            conf << "certfile " << m_options.certFile << "\nkeyfile " << m_options.keyFile << "\n";
        }
        conf << "persistence " << (m_options.persistence ? "true" : "false") << "\n";
        conf << "persistence_location " << m_dir.path() << "/\n";
        conf << "log_dest file " << m_dir.file("broker.log") << "\n";
        conf << "log_type error\nlog_type warning\nlog_type notice\nlog_type information\n";
        conf << "connection_messages true\n";
        // As root the broker would switch to a user of its own, who cannot write here.
        if (::geteuid() == 0)
            conf << "user root\n";
    }

    ~MosquittoBroker() { stop(); }

    // Starts the broker and waits until it accepts connections; false when it did not.
    bool start()
    {
        if (m_process)
            return true;
        m_process = std::make_unique<Process>(mosquittoBinary(), std::vector<std::string>{"-c", configPath()});
        for (int i = 0; i < 250; ++i) {
            if (acceptsConnections(m_port) && (m_tlsPort == 0 || acceptsConnections(m_tlsPort)))
                return true;
            if (m_process->wait(std::chrono::milliseconds(0)))
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    // Stops the broker with sig (SIGTERM: it saves its persistence first) and waits for it.
    void stop(int sig = SIGTERM)
    {
        if (!m_process)
            return;
        m_process->signal(sig);
        m_process->wait(std::chrono::seconds(10));
        m_process.reset();
    }

    int port() const { return m_port; }
    int tlsPort() const { return m_tlsPort; }
    std::string log() const { return readWholeFile(m_dir.file("broker.log")); }
    const TempDir& dir() const { return m_dir; }

private:
    std::string configPath() const { return m_dir.file("mosquitto.conf"); }

    Options m_options;
    TempDir m_dir;
    int m_port;
    int m_tlsPort = 0;
    std::unique_ptr<Process> m_process;
};

}  // namespace slm::test
