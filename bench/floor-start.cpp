// The floor for start-up: a program that loads only Qt Core, makes its
// application object and prints one line.
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    std::printf("%s\n", qPrintable(QCoreApplication::applicationName()));
    return 0;
}
