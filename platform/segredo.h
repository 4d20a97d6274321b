// Secrets kept in files and in the database: AES-256-GCM with a key file of
// this installation, written "ENC1:" + Base64(nonce | ciphertext | tag).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace pdv {

class ESegredoErro : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

inline constexpr std::string_view kMarcaSegredo = "ENC1:";

// The key file (default PathApp + "chave_segredos.bin"); created on first use
// with mode 0600. Empty restores the default.
void DefinirArquivoChaveSegredo(const std::string& caminho);
std::string ArquivoChaveSegredo();

bool SegredoProtegido(std::string_view valor);
// An empty value stays empty.
std::string ProtegerSegredo(std::string_view claro);
// A value without the marker is clear text from older data and comes back as
// it is; a protected value that does not open (tampered, other key) raises
// ESegredoErro.
std::string DesprotegerSegredo(std::string_view valor);

}  // namespace pdv
