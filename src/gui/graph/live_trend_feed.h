#pragma once

#include "core/graph/live_trend.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

namespace slm {

class GraphWidget;
class MeterDriver;

// Keeps the live level of the last ten minutes (every reading the driver decodes) and shows it
// as a rolling trend on the graph while `wanted` says so (no run, an empty table, the view
// option on); otherwise the graph shows only its table. Refreshed twice a second and on
// refresh(). GUI thread.
class LiveTrendFeed : public QObject {
    Q_OBJECT

public:
    LiveTrendFeed(MeterDriver& driver, GraphWidget* graph, std::function<bool()> wanted, QObject* parent = nullptr);

    const LiveTrend& trend() const { return m_trend; }
    bool shown() const { return m_shown; }

public slots:
    // Shows or removes the trend now, as `wanted` says.
    void refresh();

private:
    GraphWidget* m_graph;
    std::function<bool()> m_wanted;
    LiveTrend m_trend;
    QElapsedTimer m_clock;
    QTimer m_timer;
    QString m_unit;
    bool m_shown = false;
};

}  // namespace slm
