// A scripted random source and a fixed clock, for exact rows in tests.
#pragma once

#include "randomsource.h"

#include <QList>

#include <deque>

namespace testsupport {

// Returns the scripted values in order, then 0 forever; records reseeds.
class ScriptedRandom final : public roller::RandomSource {
public:
    std::deque<double> values;
    QList<float> reseeds;
    int draws = 0;

    void reseed(float seed) override { reseeds << seed; }
    double next() override
    {
        ++draws;
        if (values.empty())
            return 0.0;
        const double v = values.front();
        values.pop_front();
        return v;
    }
    // The value that selects row k of a table of n rows.
    static double forRow(int k, int n) { return (k - 0.5) / n; }
};

class FixedClock final : public roller::Clock {
public:
    double seconds = 45296.25; // 12:34:56.25
    double secondsSinceMidnight() const override { return seconds; }
};

} // namespace testsupport
