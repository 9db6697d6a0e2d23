#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace slm::test {

// A file of tests/data.
inline std::string fixture(const std::string& name)
{
    return std::string(SLM_TEST_DATA_DIR) + "/" + name;
}

inline std::string contentOf(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// What a subcommand returned and printed.
struct Outcome {
    int exitCode;
    std::string out;
    std::string err;
};

// Runs a subcommand in this process, capturing its standard output and error.
inline Outcome runCaptured(const std::function<int(const std::vector<std::string>&)>& command,
                           const std::vector<std::string>& words)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = command(words);
    std::string out = testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    return {code, out, err};
}

// A fresh temporary folder per test (m_dir) with the output file name m_out in it.
class CommandTest : public testing::Test {
protected:
    explicit CommandTest(std::string outName) : m_outName(std::move(outName)) {}

    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "slm-cli-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
        m_out = (m_dir / m_outName).string();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::string m_outName;
    std::filesystem::path m_dir;
    std::string m_out;
};

}  // namespace slm::test
