#pragma once

#include "core/common/local_time.h"

#include <QFont>
#include <QPageRanges>

#include <functional>
#include <optional>

class QPagedPaintDevice;
class QPaintDevice;

namespace slm {

class GraphView;
class SampleTable;
struct SampleStatistics;

// What a printout did.
struct PrintOutcome {
    bool printed = false;          // the device took the printout: a painter could be started on
                                   // it and was ended without an error; also true, with no
                                   // page, when the page range holds no page of the printout
    int pages = 0;                 // pages drawn (those of the page range)
    bool timeFormatWrong = false;  // graph page: a time text could not be read; the time labels
                                   // from there on are left out, everything else is printed
};

// Draws the two printouts onto a paged device (a QPrinter, or a QPdfWriter) in the device's
// pixels: the data table of a table's samples with a statistics header, over as many pages as
// it needs, and the graph page of a view (its current zoom and scroll) with the statistics.
// The page's units come from the device's printable size. Footers and the graph page carry
// the local time of `now`. Both printouts add one line of the table's acoustic figures
// (acousticsLine; with the time above `threshold` when one is given): the graph page under
// its statistics, the data page in the free line above the column titles; the graph page
// also draws the threshold line. Numbers never depend on the locale. Does nothing with an
// empty table. `pages`: the pages of the printout to draw, numbered from 1 as the footers
// number them; empty: all. The first page drawn starts the device's first sheet. GUI thread
// (the fonts need a QGuiApplication).
class PrintJob {
public:
    // now: the wall clock for the printed time; the system clock when empty.
    explicit PrintJob(std::function<WallSeconds()> now = {});

    PrintOutcome printData(QPagedPaintDevice& device, const SampleTable& samples, const SampleStatistics& stats,
                           std::optional<double> threshold = std::nullopt, const QPageRanges& pages = {}) const;
    PrintOutcome printGraph(QPagedPaintDevice& device, const GraphView& view, const SampleTable& table,
                            const SampleStatistics& stats, std::optional<double> threshold = std::nullopt,
                            const QPageRanges& pages = {}) const;

    // The printouts' font: a sans-serif family asked for as "Arial", sized so that a line of
    // text is at most `height` device pixels high.
    static QFont printFont(int height, QPaintDevice* device);

private:
    LocalTime now() const;

    std::function<WallSeconds()> m_now;
};

}  // namespace slm
