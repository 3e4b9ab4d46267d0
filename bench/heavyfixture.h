#pragma once
// The profiles the scale benchmarks read: a long-time reader's (the heavy
// profile) and a new reader's with the same cached lists. Each is made once
// per run, on first use, in a temporary directory removed at exit.
#include <QString>

namespace benchdata {

// Homes laid out as the XDG locations hold them: <home>/config/lumie and
// <home>/data/lumie. Empty when the profile could not be made.
QString heavyHome();
QString lightHome();

} // namespace benchdata
