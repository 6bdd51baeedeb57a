#pragma once

// A fixture that the benchmarks of one program share (what one flow makes, the next uses), made on first use.
// bench_main lets it go once the benchmarks have run, while the application object still lives: a window
// destroyed after the application object, as a function's static would be, crashes the program at its exit.

#include <functional>
#include <utility>
#include <vector>

namespace tessaly::bench {

inline std::vector<std::function<void()>>& sharedFixtureEnds()
{
    static std::vector<std::function<void()>> ends;
    return ends;
}

template <typename T>
T& sharedFixture()
{
    static T* const made = [] {
        auto* fixture = new T;
        sharedFixtureEnds().push_back([fixture] { delete fixture; });
        return fixture;
    }();
    return *made;
}

// Lets the shared fixtures go, the last made first.
inline void endSharedFixtures()
{
    std::vector<std::function<void()>>& ends = sharedFixtureEnds();
    while (!ends.empty()) {
        const std::function<void()> end = std::move(ends.back());
        ends.pop_back();
        end();
    }
}

}  // namespace tessaly::bench
