// Redraw cost of the time graph on a 1600 x 600 canvas (device pixel ratio 1, no
// antialiasing), ours against QCustomPlot on identical data, both painting into a QImage:
//   FullRedraw    the whole graph again with an unchanged table;
//   AppendRedraw  one new sample, then the whole graph (as during a run; the table grows by
//                 one sample per iteration);
//   PainterRedraw ours through QPainter only, the path of printers and device pixel ratios
//                 other than 1 (for reference; QCustomPlot has no second path).
// The argument is the number of samples in the table.
#include "core/common/local_time.h"
#include "core/samples/sample_table.h"
#include "gui/graph/graph_widget.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#ifdef SLM_HAVE_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 600;

// A sound-level-like series: a slowly wandering level with noise, short loud spikes and a few
// quiet dips. Deterministic (its own generator), so both plots draw the same curve every run.
class LevelSeries {
public:
    double next()
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double u = static_cast<double>(m_state >> 11) / 9007199254740992.0;  // [0, 1)
        m_drift += (u - 0.5) * 0.6;
        m_drift = std::clamp(m_drift, -12.0, 18.0);
        ++m_index;
        double level = 55.0 + m_drift + 6.0 * std::sin(static_cast<double>(m_index) / 700.0) + (u - 0.5) * 4.0;
        if (m_index % 997 == 0)
            level += 45.0;  // a spike
        if (m_index % 3331 == 0)
            level -= 25.0;  // a dip
        return level;
    }

private:
    std::uint64_t m_state = 0x2545F4914F6CDD1DULL;
    double m_drift = 0.0;
    long m_index = 0;
};

struct Data {
    slm::SampleTable table;
    QVector<double> keys;
    QVector<double> values;
    LevelSeries series;
    slm::WallSeconds t0 = *slm::fromLocalTime({2026, 12, 8, 9, 0, 0});

    explicit Data(std::size_t n)
    {
        table.reserve(n);
        keys.reserve(static_cast<qsizetype>(n));
        values.reserve(static_cast<qsizetype>(n));
        for (std::size_t i = 0; i < n; ++i)
            add();
    }
    double add()
    {
        const double v = series.next();
        const auto i = static_cast<slm::WallSeconds>(table.size());
        table.append(slm::Sample{v, slm::formatSampleTime(slm::toLocalTime(t0 + i)), "dBA", 0, 1.0});
        keys.append(static_cast<double>(i));
        values.append(v);
        return v;
    }
};

QImage canvas()
{
    QImage image(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(1.0);
    image.fill(Qt::white);
    return image;
}

enum class Path { Screen, Painter };

void ours(benchmark::State& state, bool append, Path path = Path::Screen)
{
    Data data(static_cast<std::size_t>(state.range(0)));
    slm::GraphWidget widget;
    widget.resize(kWidth, kHeight);
    widget.fitToCanvas(data.table);
    QImage image = canvas();
    for (auto _ : state) {
        if (append)
            data.add();
        widget.redraw(data.table);
        if (path == Path::Screen) {
            widget.paintGraph(image);  // the path the screen takes at device pixel ratio 1
        } else {
            QPainter painter(&image);
            widget.paintGraph(painter);
        }
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["samples"] = static_cast<double>(data.table.size());
}

void BM_Ours_FullRedraw(benchmark::State& state) { ours(state, false); }
void BM_Ours_AppendRedraw(benchmark::State& state) { ours(state, true); }
void BM_Ours_PainterRedraw(benchmark::State& state) { ours(state, false, Path::Painter); }

BENCHMARK(BM_Ours_FullRedraw)->Arg(1000)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_AppendRedraw)->Arg(1000)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Ours_PainterRedraw)->Arg(1000)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);

#ifdef SLM_HAVE_QCUSTOMPLOT
void qcp(benchmark::State& state, bool append)
{
    Data data(static_cast<std::size_t>(state.range(0)));
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    plot.setAntialiasedElements(QCP::aeNone);
    plot.setNotAntialiasedElements(QCP::aeAll);
    QCPGraph* graph = plot.addGraph();
    graph->setAdaptiveSampling(true);
    graph->setAntialiased(false);
    graph->setPen(QPen(Qt::blue, 1));
    graph->setData(data.keys, data.values, true);
    plot.xAxis->setRange(0, static_cast<double>(data.table.size() - 1));
    plot.yAxis->setRange(0, 130);
    QImage image = canvas();
    for (auto _ : state) {
        if (append) {
            const double v = data.add();
            graph->addData(static_cast<double>(data.table.size() - 1), v);
            plot.xAxis->setRange(0, static_cast<double>(data.table.size() - 1));
        }
        QCPPainter painter(&image);
        plot.toPainter(&painter, kWidth, kHeight);
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["samples"] = static_cast<double>(data.table.size());
}

void BM_QCustomPlot_FullRedraw(benchmark::State& state) { qcp(state, false); }
void BM_QCustomPlot_AppendRedraw(benchmark::State& state) { qcp(state, true); }

BENCHMARK(BM_QCustomPlot_FullRedraw)->Arg(1000)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QCustomPlot_AppendRedraw)->Arg(1000)->Arg(40000)->Arg(400000)->Unit(benchmark::kMillisecond);
#endif

}  // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
