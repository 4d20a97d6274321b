// The figures of the benchmark programs: medians and maxima of timings in
// milliseconds.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

namespace pdv::test {

using RelogioMedida = std::chrono::steady_clock;

inline double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

inline double Maximo(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

// Milliseconds since t0.
inline double Ms(RelogioMedida::time_point t0) {
    return std::chrono::duration<double, std::milli>(RelogioMedida::now() - t0).count();
}

}  // namespace pdv::test
