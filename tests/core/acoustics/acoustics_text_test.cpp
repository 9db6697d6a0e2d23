/*
 * Checks the one-line text summary of acoustic figures, the interval CSV writer, and the rule for
 * quoting a CSV field.
 */
#include "core/acoustics/acoustics_line.h"
#include "core/acoustics/interval_csv.h"
#include "core/common/csv_field.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slm {
namespace {

TEST(AcousticsLine, OneLineOfTheFigures)
{
    AcousticFigures f;
    f.count = 3;
    f.unit = "dBC";
    f.leq = 75.224;
    f.sel = 85.2251;
    f.percentiles = {81.0, 76.5, 66.4, 62.975, 61.6};
    // With two decimals, 62.975 prints as 62.98 and the dBC unit gives the label LCeq. No
    // threshold is set yet, so no "above" part is added.
    EXPECT_EQ(acousticsLine(f, 2), "LCeq 75.22 dB  L10 76.50  L50 66.40  L90 62.98  SEL 85.23 dB");
    f.threshold = 70.0;
    f.timeAbove = 3.1;
    f.percentAbove = 31.0;
    EXPECT_EQ(acousticsLine(f, 1), "LCeq 75.2 dB  L10 76.5  L50 66.4  L90 63.0  SEL 85.2 dB  above 70.0 dB: 3.1 s (31.0 %)");
    // Clearing SEL keeps its place in the line but prints a dash for the number.
    f.sel.reset();
    EXPECT_NE(acousticsLine(f, 1).find("SEL - dB"), std::string::npos);

    f.unit = "mixed";
    // The unit "mixed" replaces every figure with one note.
    EXPECT_EQ(acousticsLine(f, 2), "Leq, L10, L50, L90, SEL: none (mixed A and C weighting)");
    EXPECT_EQ(acousticsLine(AcousticFigures{}, 2), "");
}

TEST(IntervalCsv, HeaderQuotedStartsShortestNumbersAndEmptyNulls)
{
    const std::vector<IntervalLevel> rows = {
        {"08-12-2026,22:00:00", 600, 75.22284992787966, 88.0, 60.9, 76.5, 62.98, "dBA"},
        {"08-12-2026,22:01:00", 2, std::nullopt, 70.0, 60.0, std::nullopt, std::nullopt, "mixed"},
    };
    // The start text holds a comma, so it is quoted. 88.0 prints as 88, absent values leave empty
    // fields, and every row ends in CRLF.
    EXPECT_EQ(formatIntervalCsv(rows), "start,count,leq,max,min,l10,l90\r\n"
                                       "\"08-12-2026,22:00:00\",600,75.22284992787966,88,60.9,76.5,62.98\r\n"
                                       "\"08-12-2026,22:01:00\",2,,70,60,,\r\n");
    // An empty row list still gives the header.
    EXPECT_EQ(formatIntervalCsv({}), "start,count,leq,max,min,l10,l90\r\n");
}

TEST(IntervalCsv, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    // A field is quoted only for a comma, a quote or a line break, and inner quotes are doubled.
    EXPECT_EQ(csvField("plain"), "plain");
    EXPECT_EQ(csvField("a,b"), "\"a,b\"");
    EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csvField("two\r\nlines"), "\"two\r\nlines\"");
}

}  // namespace
}  // namespace slm
