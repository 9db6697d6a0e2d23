/*
 * Adds each decoded reading to the trend, timed by a clock started at construction. Every 500 ms
 * it asks wanted whether to show the trend. The graph then gets either a polyline for its current
 * view, with a caption carrying the last unit seen, or an empty trend.
 */
#include "gui/graph/live_trend_feed.h"

#include "core/protocol/live_reading.h"
#include "gui/graph/graph_widget.h"
#include "link/meter_driver.h"

namespace slm {

LiveTrendFeed::LiveTrendFeed(MeterDriver& driver, GraphWidget* graph, std::function<bool()> wanted, QObject* parent)
    : QObject(parent), m_graph(graph), m_wanted(std::move(wanted))
{
    m_clock.start();
    connect(&driver, &MeterDriver::readingChanged, this, [this](const LiveReading& reading) {
        m_trend.add(m_clock.elapsed(), reading.level);
        m_unit = QString::fromLatin1(reading.unit());
    });
    m_timer.setInterval(500);
    connect(&m_timer, &QTimer::timeout, this, &LiveTrendFeed::refresh);
    m_timer.start();
}

void LiveTrendFeed::refresh()
{
    m_shown = m_wanted() && !m_trend.empty();
    if (!m_shown) {
        m_graph->setTrend({}, {});
        return;
    }
    m_graph->setTrend(trendPolyline(m_trend, m_clock.elapsed(), m_graph->view()),
                      QString("Live level (%1), last 10 minutes: not recorded").arg(m_unit));
}

}  // namespace slm
