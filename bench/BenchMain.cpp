// The benchmarks' main: the listing benchmarks show a window, so there is an application object, headless unless
// a display is asked for.
#include "platform/Application.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

QtMessageHandler standardHandler = nullptr;

// The headless platform says, for every window, what it cannot do: noise beside the figures.
void quietHeadlessPlatform(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (!message.startsWith(QLatin1String("This plugin does not support")))
        standardHandler(type, context, message);
}

} // namespace

int main(int argc, char **argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    standardHandler = qInstallMessageHandler(quietHeadlessPlatform);
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
