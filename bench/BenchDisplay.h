// The display a screen benchmark runs at: the pixel ratio QT_SCALE_FACTOR gives the whole process (it must be
// set before the application exists, so one run measures one ratio) and the window sizes measured at it.
#pragma once

#include <QByteArray>
#include <QSize>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace benchdisplay {

// The ratio the run asked for; 1 when unset or unreadable.
inline double ratio()
{
    bool ok = false;
    const double value = qgetenv("QT_SCALE_FACTOR").toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? value : 1.0;
}

// Logical window sizes: 1280 x 760 and 2560 x 1440 at ratio 1; at a higher ratio only 1280 x 760 (a laptop's
// high-density window), as 2560 x 1440 would be larger than any screen at it.
inline std::vector<QSize> windows()
{
    if (ratio() == 1.0)
        return { QSize(1280, 760), QSize(2560, 1440) };
    return { QSize(1280, 760) };
}

// The window sizes as a benchmark's arguments (w, h).
inline void addWindows(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({ "w", "h" });
    for (const QSize& window : windows())
        bench->Args({ window.width(), window.height() });
}

inline QSize window(const benchmark::State& bench)
{
    return { int(bench.range(0)), int(bench.range(1)) };
}

} // namespace benchdisplay
