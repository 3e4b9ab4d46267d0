#pragma once
// lumie's command line: --help and --version answer on the terminal without
// a window; the options of a run are read once the toolkit has taken its own.
#include <QStringList>

#include <chrono>
#include <optional>

namespace commandline {

struct Options {
    // The watch at this interval for this run, whatever 設定 says; the
    // setting itself is left alone. A development aid, not in --help.
    std::optional<std::chrono::minutes> watchInterval;
};

// The identity the command line reports: name, display name, version.
void setIdentity();

// Answers --help, --help-all and --version (printing to the terminal) before
// any window or display is touched; returns the exit code when the program
// should end there, nothing when it should start.
std::optional<int> answerWithoutWindow(int argc, char *argv[]);

// The run's options from the arguments the toolkit left. An unknown option or
// a bad value prints the usage error and ends the program.
Options parse(const QStringList &arguments);

} // namespace commandline
