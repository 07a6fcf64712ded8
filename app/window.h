// app/: the thin main (main.cpp), which runs the command line itself and
// opens the windows through this entry point, and the desktop files and
// packaging. It may include everything below it.
//
// The windowed program: everything that needs a display, kept apart from the
// command line so that a roll from the shell never loads the desktop's
// libraries.
#pragma once

#include <QStringList>

// The function openWindows() is looked up by this name when the windows are
// a module of their own.
#define ODDMENTOR_OPEN_WINDOWS_SYMBOL "oddmentor_open_windows"

// Opens the splash window with the given table files and runs until the last
// window closes; the program's exit status. Says why and returns 1 when there
// is no display to open it on. argc and argv must outlive the call.
extern "C" int oddmentor_open_windows(int &argc, char **argv, const QStringList &tableFiles);
