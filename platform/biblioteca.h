// A shared library loaded at run time (dlopen/dlsym), released with the
// object; errors name the file and the symbol.
#pragma once

#include <stdexcept>
#include <string>

namespace pdv {

class EBibliotecaErro : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class TBiblioteca {
  public:
    TBiblioteca() = default;
    // Loads at once; raises EBibliotecaErro when the file does not load.
    explicit TBiblioteca(const std::string& arquivo);
    ~TBiblioteca();
    TBiblioteca(TBiblioteca&& o) noexcept;
    TBiblioteca& operator=(TBiblioteca&& o) noexcept;
    TBiblioteca(const TBiblioteca&) = delete;
    TBiblioteca& operator=(const TBiblioteca&) = delete;

    void Carregar(const std::string& arquivo);
    void Descarregar();
    bool Carregada() const { return handle_ != nullptr; }
    const std::string& Arquivo() const { return arquivo_; }

    // Raises EBibliotecaErro naming the symbol and the file when it is absent.
    void* Simbolo(const std::string& nome) const;
    // nullptr when absent.
    void* SimboloOpcional(const std::string& nome) const;
    template <class F>
    F Funcao(const std::string& nome) const {
        return reinterpret_cast<F>(Simbolo(nome));
    }

  private:
    void* handle_ = nullptr;
    std::string arquivo_;
};

}  // namespace pdv
