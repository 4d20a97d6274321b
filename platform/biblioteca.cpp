/*
 * Holds one dlopen handle with a single owner: loading first releases what was held, moving leaves
 * the source with a null handle, and destruction closes the library. Lookups go through that
 * handle, so count on a symbol's address only while the object still holds the library.
 */
#include "platform/biblioteca.h"

#include <dlfcn.h>

#include <utility>

namespace pdv {

TBiblioteca::TBiblioteca(const std::string& arquivo) { Carregar(arquivo); }

TBiblioteca::~TBiblioteca() { Descarregar(); }

TBiblioteca::TBiblioteca(TBiblioteca&& o) noexcept
    : handle_(std::exchange(o.handle_, nullptr)), arquivo_(std::move(o.arquivo_)) {}

TBiblioteca& TBiblioteca::operator=(TBiblioteca&& o) noexcept {
    if (this != &o) {
        Descarregar();
        handle_ = std::exchange(o.handle_, nullptr);
        arquivo_ = std::move(o.arquivo_);
    }
    return *this;
}

void TBiblioteca::Carregar(const std::string& arquivo) {
    Descarregar();
    // Stored before the checks, so after a failed load Arquivo() gives the refused name while
    // Carregada() is false.
    arquivo_ = arquivo;
    if (arquivo.empty()) throw EBibliotecaErro("Nome da biblioteca não informado");
    // Drops older error text, so what dlerror returns after a failure belongs to this dlopen.
    dlerror();
    handle_ = dlopen(arquivo.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* e = dlerror();
        throw EBibliotecaErro("Não foi possível carregar a biblioteca \"" + arquivo + "\"" +
                              (e ? std::string(": ") + e : std::string()));
    }
}

void TBiblioteca::Descarregar() {
    if (handle_) dlclose(handle_);
    handle_ = nullptr;
}

void* TBiblioteca::SimboloOpcional(const std::string& nome) const {
    if (!handle_) return nullptr;
    return dlsym(handle_, nome.c_str());
}

void* TBiblioteca::Simbolo(const std::string& nome) const {
    if (!handle_)
        throw EBibliotecaErro("Biblioteca \"" + arquivo_ + "\" não carregada ao procurar a função \"" + nome +
                              "\"");
    dlerror();
    void* p = dlsym(handle_, nome.c_str());
    if (!p) {
        const char* e = dlerror();
        throw EBibliotecaErro("Função \"" + nome + "\" não encontrada na biblioteca \"" + arquivo_ + "\"" +
                              (e ? std::string(": ") + e : std::string()));
    }
    return p;
}

}  // namespace pdv
