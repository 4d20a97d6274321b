// The SCHEMAS folder the program validates against, assembled from the
// national schema packages as they are published (one folder per package).
#pragma once

#include <filesystem>

namespace pdv {

// Copies into `destino`, flat, the files of the packages under `pacotes`:
// PL_009_V4, then PL_008i2, then events/, each in path order; a file name
// already copied keeps its first copy (several names occur in two packages
// with different contents). Raises std::runtime_error naming the missing
// package folder.
void MontarPastaSchemas(const std::filesystem::path& pacotes, const std::filesystem::path& destino);

}  // namespace pdv
