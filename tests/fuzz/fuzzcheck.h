// What the harnesses share: a failed invariant stops the run the way a
// sanitizer report does, so libFuzzer keeps the input as a crash.
#pragma once

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

namespace fuzz {

// Larger inputs teach the fuzzer nothing new and only slow it down.
inline constexpr std::size_t MaxInput = 64 * 1024;

// Stops with what went wrong and the bytes it concerns (cut short).
[[noreturn]] inline void fail(const char *what, const QByteArray &detail = {})
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n",
                     detail.left(2000).toPercentEncoding(" \t\n{}[]/\\\"':,.-").constData());
    std::abort();
}

inline void check(bool holds, const char *what, const QByteArray &detail = {})
{
    if (!holds)
        fail(what, detail);
}

} // namespace fuzz
