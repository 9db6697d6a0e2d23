/*
 * Checks that formatSpreadsheet writes a header block of start time, maximum and minimum with
 * their time and unit, average and sample rate, then one tab-separated row per sample, with every
 * line ending in a tab and CRLF. The monitoring case takes its statistics from statisticsOf on the
 * whole table, and the data-logger case takes them from selectGroup's group 0. Both variants are
 * expected to give the same bytes except for one blank.
 */
#include "core/files/spreadsheet_export.h"

#include "core/samples/group_list.h"
#include "core/samples/sample_table.h"

#include <gtest/gtest.h>

#include <string>

namespace slm {
namespace {

SampleTable threeSamples()
{
    SampleTable t;
    t.append(Sample{62.4, "08-12-2026,14:05:09", "dBA", 0, 0.5});
    t.append(Sample{88.5, "08-12-2026,14:05:10", "dBA", 0, 0.5});
    t.append(Sample{9.5, "08-12-2026,14:05:11", "dBC", 0, 0.5});
    return t;
}

// Row IDs count from 1 and values keep two decimals, so 62.4 is written as "62.40".
const std::string kRows = "ID\tUnit\tValue\tDateTime\t\r\n"
                          "1\tdBA\t62.40\t08-12-2026,14:05:09\t\r\n"
                          "2\tdBA\t88.50\t08-12-2026,14:05:10\t\r\n"
                          "3\tdBC\t9.50\t08-12-2026,14:05:11\t\r\n";

TEST(FormatSpreadsheet, MonitoringVariantIsByteExact)
{
    const SampleTable t = threeSamples();
    // Max and min are chosen across units, so the dBC sample can be the minimum. The average is
    // (62.4 + 88.5 + 9.5) / 3 = 160.4 / 3 = 53.466..., written as 53.47.
    EXPECT_EQ(formatSpreadsheet(t.samples(), statisticsOf(t), SpreadsheetVariant::Monitoring),
              "StartTime\t08-12-2026,14:05:09\t\r\n"
              "Max\t88.50 @ 08-12-2026,14:05:10  dBA\t\r\n"
              "Min\t9.50 @ 08-12-2026,14:05:11  dBC\t\r\n"
              "Average\t53.47\t\r\n"
              "SampleRate\t0.50\t\r\n"
                  + kRows);
}

TEST(FormatSpreadsheet, DataLoggerVariantHasABlankBeforeTheMaxLinesFinalTabOnly)
{
    const ShownGroup shown = selectGroup(threeSamples(), 0);
    EXPECT_EQ(formatSpreadsheet(shown.samples.samples(), shown.stats, SpreadsheetVariant::DataLogger),
              "StartTime\t08-12-2026,14:05:09\t\r\n"
              "Max\t88.50 @ 08-12-2026,14:05:10  dBA \t\r\n"
              "Min\t9.50 @ 08-12-2026,14:05:11  dBC\t\r\n"
              "Average\t53.47\t\r\n"
              "SampleRate\t0.50\t\r\n"
                  + kRows);
}

}  // namespace
}  // namespace slm
