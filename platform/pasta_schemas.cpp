/*
 * Merges three package folders into one flat folder, where the first package to supply a file name
 * wins. All three are checked before destino is touched, so a missing one leaves it unchanged.
 */
#include "platform/pasta_schemas.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace pdv {

void MontarPastaSchemas(const fs::path& pacotes, const fs::path& destino) {
    const char* const ordem[] = {"PL_009_V4", "PL_008i2", "events"};
    for (const char* pacote : ordem)
        if (!fs::is_directory(pacotes / pacote))
            throw std::runtime_error("pacote de schemas ausente: " + (pacotes / pacote).string());
    fs::create_directories(destino);
    // Names taken in this run; a file of the same name left in destino by an earlier run is
    // overwritten.
    std::set<std::string> copiados;
    for (const char* pacote : ordem) {
        std::vector<fs::path> arquivos;
        for (const auto& e : fs::recursive_directory_iterator(pacotes / pacote))
            if (e.is_regular_file()) arquivos.push_back(e.path());
        // Directory order is unspecified; sorting makes the choice between equal names repeatable.
        std::sort(arquivos.begin(), arquivos.end());
        for (const auto& a : arquivos)
            if (copiados.insert(a.filename().string()).second)
                fs::copy_file(a, destino / a.filename(), fs::copy_options::overwrite_existing);
    }
}

}  // namespace pdv
