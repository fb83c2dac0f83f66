// The benchmarks' main: the listing benchmarks show a window, so there is an application object, headless unless
// a display is asked for.
#include "platform/Application.h"

#include <benchmark/benchmark.h>

int main(int argc, char **argv)
{
    Application::preferHeadless();
    Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
