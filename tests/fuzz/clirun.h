// Runs the command line as the program does, with standard input, output
// and error in memory.
#pragma once

#include "commandline.h"

#include <QBuffer>
#include <QByteArray>
#include <QStringList>

#include <cstdio>

namespace fuzz {

struct CliRun {
    int status = -1;
    QByteArray out, err;
};

inline CliRun runCli(const QStringList &arguments, const QByteArray &input)
{
    QByteArray in = input;
    QBuffer inDevice(&in);
    inDevice.open(QIODevice::ReadOnly);
    CliRun run;
    QBuffer outDevice(&run.out), errDevice(&run.err);
    outDevice.open(QIODevice::WriteOnly);
    errDevice.open(QIODevice::WriteOnly);
    run.status = cli::run(arguments, inDevice, outDevice, errDevice);
    // Replaying one input by hand: ODDMENTOR_FUZZ_SHOW=1 shows what it did.
    if (qEnvironmentVariableIsSet("ODDMENTOR_FUZZ_SHOW"))
        std::fprintf(stderr, "status %d\n--- out\n%s--- err\n%s", run.status, run.out.left(4000).constData(),
                     run.err.constData());
    return run;
}

} // namespace fuzz
