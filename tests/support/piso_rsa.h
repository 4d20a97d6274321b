// The floor the benchmark programs measure against: the time of one RSA-2048
// signature on this machine, taken in the same run as their own figures so
// that a ratio to it holds on a loaded machine.
#pragma once

#include <string>

namespace pdv::test {

// The median time of one RSA-2048 PKCS #1 v1.5 signature of a SHA-256 digest,
// in milliseconds, with a key made for the run.
double MsAssinaturaRSA2048();
// "1.23 ms = 1.8 x RSA-2048": a figure beside its ratio to the floor.
std::string ComPiso(double ms, double piso);
// Prints the floor's line of a benchmark's report.
void ImprimirPiso(double piso);

}  // namespace pdv::test
