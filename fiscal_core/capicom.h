// What stands in for the CAPICOM certificate library: a certificate object
// (serial, names, validity, key information, extensions as formatted text,
// PFX loading), a store opened over the certificate store or in memory, and
// the single-choice selection through the certificate dialog hook. It
// delegates to the store and to the certificate routines.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/cert_store.h"
#include "platform/data_hora.h"

namespace pdv::capicom {

// Store locations, equal to the facade's TSSLStoreLocation ordinals.
inline constexpr int CAPICOM_MEMORY_STORE = 0;
inline constexpr int CAPICOM_LOCAL_MACHINE_STORE = 1;
inline constexpr int CAPICOM_CURRENT_USER_STORE = 2;
inline constexpr int CAPICOM_STORE_OPEN_READ_ONLY = 0;
inline constexpr int CAPICOM_KEY_STORAGE_DEFAULT = 0;
inline constexpr int CAPICOM_CURRENT_USER_KEY = 0;
inline constexpr int CAPICOM_LOCAL_MACHINE_KEY = 1;

// The key's holder as the certificate reports it.
struct TChavePrivadaInfo {
    bool IsHardwareDevice = false;
    std::string ContainerName;
    std::string ProviderName;
    int ProviderType = 0;
};

struct TExtensao {
    std::string OID;
    // The extension's data as multi-line text; for the subject alternative
    // name one line per other name: "     <OID>=<DER bytes as hex pairs>".
    std::string EncodedDataFormatado;
};

class TCertificado {
  public:
    TCertificado() = default;
    explicit TCertificado(PCertContext contexto) : contexto_(std::move(contexto)) {}

    // Reads a PFX file with its password. The key location and storage flag
    // are accepted as the library takes them; the key stays in memory.
    void Load(const std::string& arquivo, const std::string& senha, int KeyStorageFlag, int KeyLocation);

    std::string SerialNumber() const;
    std::string SubjectName() const;
    std::string IssuerName() const;
    TDateTime ValidToDate() const;
    TChavePrivadaInfo PrivateKey() const;
    // Indexed from 1.
    int ExtensionsCount() const;
    TExtensao Extension(int indice) const;
    const PCertContext& Contexto() const { return contexto_; }

  private:
    PCertContext contexto_;
    std::string senha_;
};
using PCertificado = std::shared_ptr<TCertificado>;

class TStore {
  public:
    // A location (0 memory: a new store of that name) and store name.
    void Open(int local, const std::string& nome, int modo);
    void Close();
    bool Aberto() const { return aberto_; }
    const std::string& Nome() const { return nome_; }
    int Count() const { return static_cast<int>(certs_.size()); }
    // Indexed from 1.
    PCertificado Item(int indice) const;
    void Add(PCertificado cert);
    // The library's selection dialog over these certificates (through the
    // certificate dialog hook): the chosen ones, none for a cancel.
    std::vector<PCertificado> Select(const std::string& titulo, const std::string& texto,
                                     bool multipla) const;

    // Test hook: the entries of a system store for which it answers false
    // are not seen through this library.
    using TVisao = std::function<bool(const PCertContext&)>;
    static void DefinirVisao(TVisao visao);

  private:
    std::vector<PCertificado> certs_;
    std::string nome_;
    bool aberto_ = false;
};
using PStore = std::shared_ptr<TStore>;

}  // namespace pdv::capicom
