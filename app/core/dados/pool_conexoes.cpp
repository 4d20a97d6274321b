/*
 * Lends connections to threads up to a maximum, keeps returned ones for reuse and closes those
 * left idle too long. Adquirir takes an idle link, opens a new one or waits; the handle gives the
 * link back when destroyed. Pool, handles and the cleaning thread share one TEstado, whose idle
 * list and counter are changed under its mutex. A separate registry finds pools by name.
 */
#include "app/core/dados/pool_conexoes.h"

#include <chrono>

namespace pdv {

using Relogio = std::chrono::steady_clock;

// Held by shared_ptr, so a handle that outlives the pool still has a state to return its link to.
struct TPoolConexoes::TEstado {
    TDefinicaoPool Def;
    mutable std::mutex Mu;
    std::condition_variable Livre;  // a link came back or a place opened
    std::condition_variable Parar;  // the cleaner's wake-up
    struct TOciosa {
        std::unique_ptr<TConexao> Conexao;
        Relogio::time_point Desde;
    };
    std::deque<TOciosa> Ociosas;  // most recently returned at the back
    // Links idle, lent or being opened: each takes one of the Maximo places.
    int Abertas = 0;
    bool Ativo = true;
    bool Encerrar = false;
};

TPoolConexoes::TPoolConexoes(TDefinicaoPool def) : estado_(std::make_shared<TEstado>()) {
    IniciarBibliotecaMySQL();
    estado_->Def = std::move(def);
    limpeza_ = std::thread([this] { Limpar(); });
}

TPoolConexoes::~TPoolConexoes() {
    Fechar();
    {
        std::lock_guard<std::mutex> l(estado_->Mu);
        estado_->Encerrar = true;
    }
    estado_->Parar.notify_all();
    if (limpeza_.joinable()) limpeza_.join();
}

const TDefinicaoPool& TPoolConexoes::Definicao() const { return estado_->Def; }

bool TPoolConexoes::Ativo() const {
    std::lock_guard<std::mutex> l(estado_->Mu);
    return estado_->Ativo;
}

void TPoolConexoes::Ativar() {
    std::lock_guard<std::mutex> l(estado_->Mu);
    estado_->Ativo = true;
}

void TPoolConexoes::Fechar() {
    // Declared outside the lock's block, so the links close after the mutex is released. Lent
    // links stay counted and are closed when their handles return them to an inactive pool.
    std::deque<TEstado::TOciosa> fechar;
    {
        std::lock_guard<std::mutex> l(estado_->Mu);
        estado_->Ativo = false;
        fechar.swap(estado_->Ociosas);
        estado_->Abertas -= static_cast<int>(fechar.size());
    }
    estado_->Livre.notify_all();
}

int TPoolConexoes::Abertas() const {
    std::lock_guard<std::mutex> l(estado_->Mu);
    return estado_->Abertas;
}

int TPoolConexoes::Ociosas() const {
    std::lock_guard<std::mutex> l(estado_->Mu);
    return static_cast<int>(estado_->Ociosas.size());
}

TPoolConexoes::THandle TPoolConexoes::Adquirir() {
    PrepararThreadMySQL();
    TEstado& e = *estado_;
    std::unique_lock<std::mutex> l(e.Mu);
    // Fixed once, so wake-ups that bring no link don't lengthen the wait.
    const auto limite = Relogio::now() + std::chrono::milliseconds(e.Def.EsperaMaximaMs);
    for (;;) {
        if (!e.Ativo) throw EDatabaseError("O pool de conexões \"" + e.Def.Nome + "\" não está ativo");
        if (!e.Ociosas.empty()) {
            // Taking the most recent return lets surplus links age at the front until the cleaner
            // closes them.
            auto c = std::move(e.Ociosas.back().Conexao);
            e.Ociosas.pop_back();
            return THandle(estado_, std::move(c));
        }
        if (e.Abertas < e.Def.Maximo) break;
        // A time-out alone does not fail: if a link came back or a place opened meanwhile, the
        // loop goes round and takes it.
        if (e.Livre.wait_until(l, limite) == std::cv_status::timeout && e.Ociosas.empty() &&
            e.Abertas >= e.Def.Maximo)
            throw EDatabaseError("Nenhuma conexão do pool \"" + e.Def.Nome + "\" ficou livre em " +
                                 std::to_string(e.Def.EsperaMaximaMs / 1000) + " segundos: as " +
                                 std::to_string(e.Def.Maximo) + " conexões permitidas estão em uso.");
    }
    // The place is taken before unlocking to open: with Maximo 10 and 9 open, the count becomes 10
    // and another thread waits rather than opening an eleventh.
    ++e.Abertas;
    TParametrosConexao p = e.Def.Params;
    l.unlock();
    try {
        auto c = std::make_unique<TConexao>();
        c->Params = std::move(p);
        c->Open();
        return THandle(estado_, std::move(c));
    } catch (...) {
        l.lock();
        --e.Abertas;
        l.unlock();
        e.Livre.notify_one();
        throw;
    }
}

TPoolConexoes::THandle& TPoolConexoes::THandle::operator=(THandle&& o) noexcept {
    if (this != &o) {
        Devolver();
        estado_ = std::move(o.estado_);
        conexao_ = std::move(o.conexao_);
    }
    return *this;
}

TPoolConexoes::THandle::~THandle() { Devolver(); }

void TPoolConexoes::THandle::Devolver() {
    if (!conexao_ || !estado_) return;
    std::unique_ptr<TConexao> c = std::move(conexao_);
    // An unfinished transaction must not pass to the next borrower; if it can't be rolled back,
    // the link is closed instead of reused.
    if (c->InTransaction()) {
        try {
            c->Rollback();
        } catch (...) {
            c->Close();
        }
    }
    TEstado& e = *estado_;
    {
        std::lock_guard<std::mutex> l(e.Mu);
        if (e.Ativo && c->Connected()) {
            e.Ociosas.push_back(TEstado::TOciosa{std::move(c), Relogio::now()});
        } else {
            --e.Abertas;
        }
    }
    e.Livre.notify_one();
    c.reset();  // a link that did not go back closes here, outside the lock
    // Comes last because e refers into this state and the handle may hold its final reference.
    estado_.reset();
}

void TPoolConexoes::Limpar() {
    PrepararThreadMySQL();
    std::shared_ptr<TEstado> estado = estado_;
    TEstado& e = *estado;
    std::unique_lock<std::mutex> l(e.Mu);
    while (!e.Encerrar) {
        e.Parar.wait_for(l, std::chrono::milliseconds(e.Def.IntervaloLimpezaMs));
        if (e.Encerrar) break;
        const auto agora = Relogio::now();
        std::deque<TEstado::TOciosa> vencidas;
        // Returns go to the back with their time, so the front is oldest and the first one still
        // fresh ends the search: of links idle for 10, 6 and 2 minutes with a limit of 5, two go.
        while (!e.Ociosas.empty() &&
               agora - e.Ociosas.front().Desde >= std::chrono::milliseconds(e.Def.ExpiracaoOciosaMs)) {
            vencidas.push_back(std::move(e.Ociosas.front()));
            e.Ociosas.pop_front();
        }
        if (vencidas.empty()) continue;
        e.Abertas -= static_cast<int>(vencidas.size());
        l.unlock();
        vencidas.clear();
        e.Livre.notify_all();
        l.lock();
    }
}

namespace {

std::mutex g_registroMu;
std::map<std::string, std::shared_ptr<TPoolConexoes>>& Registro() {
    static std::map<std::string, std::shared_ptr<TPoolConexoes>> r;
    return r;
}

}  // namespace

void TPoolConexoes::Registrar(const std::shared_ptr<TPoolConexoes>& pool) {
    std::lock_guard<std::mutex> l(g_registroMu);
    Registro()[pool->Definicao().Nome] = pool;
}

std::shared_ptr<TPoolConexoes> TPoolConexoes::Procurar(const std::string& nome) {
    std::lock_guard<std::mutex> l(g_registroMu);
    auto it = Registro().find(nome);
    return it == Registro().end() ? nullptr : it->second;
}

void TPoolConexoes::Remover(const std::string& nome) {
    // Keeps the pool alive past the lock: if this is the last reference, its destructor joins the
    // cleaner, and that must not hold up the registry.
    std::shared_ptr<TPoolConexoes> fora;
    {
        std::lock_guard<std::mutex> l(g_registroMu);
        auto it = Registro().find(nome);
        if (it == Registro().end()) return;
        fora = std::move(it->second);
        Registro().erase(it);
    }
}

}  // namespace pdv
