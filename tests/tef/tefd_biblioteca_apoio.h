// The component set up for the library clients' suites: recording handlers
// for the application's events, a virtual clock, and the script and journal
// of a simulated payment library.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tef/tefd.h"
#include "tef/tefd_arquivo.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace pdv::test {

using Lista = std::vector<std::string>;

// An outside program of a test (a simulated manager), started without a
// shell and ended with the object.
class TProcessoTeste {
  public:
    explicit TProcessoTeste(const std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::setenv("PYTHONDONTWRITEBYTECODE", "1", 1);
        if (posix_spawnp(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("cannot start " + args[0]);
    }
    ~TProcessoTeste() {
        ::kill(pid_, SIGTERM);
        int st = 0;
        ::waitpid(pid_, &st, 0);
    }
    TProcessoTeste(const TProcessoTeste&) = delete;
    TProcessoTeste& operator=(const TProcessoTeste&) = delete;

  private:
    pid_t pid_ = -1;
};

class TEFBiblioteca : public ::testing::Test {
  protected:
    // Without `variavel` the clock stays the real one (for outside programs).
    explicit TEFBiblioteca(const char* variavel)
        : relogio(EncodeDateTime(2026, 1, 15, 10, 0, 0)), raiz(dir.str() + "/C") {
        if (variavel) instalado.emplace(relogio);
        roteiro = dir.str() + "/roteiro.txt";
        if (variavel) ::setenv(variavel, roteiro.c_str(), 1);
        tef.SetPathBackup(dir.str() + "/backup");
        tef.SetAutoFinalizarCupom(false);
        using Msg = TVIVaTEFDOperacaoMensagem;
        using Ecf = TVIVaTEFDOperacaoECF;
        tef.OnExibeMsg = [this](Msg op, const std::string& m, TModalResult& r) {
            eventos.push_back("Msg " + std::string(NomeElemento(op)) + " " + m);
            if (op == Msg::opmYesNo) {
                r = mrNo;
                if (!sims.empty()) {
                    r = sims.front() ? mrYes : mrNo;
                    sims.pop_front();
                }
            }
        };
        tef.OnComandaECF = [this](Ecf op, TVIVaTEFDResp&, int& ret) {
            eventos.push_back("ECF " + std::string(NomeElemento(op)));
            if (op == Ecf::opeAbreGerencial) estado = 'G';
            if (op == Ecf::opeSubTotalizaCupom) estado = 'P';
            if (op == Ecf::opeFechaCupom) estado = 'L';
            if (op == Ecf::opeFechaGerencial || op == Ecf::opeFechaVinculado || op == Ecf::opeCancelaCupom)
                estado = 'L';
            ret = 1;
        };
        tef.OnComandaECFAbreVinculado = [this](const std::string&, const std::string&, const Currency&,
                                               int& ret) {
            eventos.push_back("AbreVinculado");
            estado = 'C';
            ret = 1;
        };
        tef.OnComandaECFImprimeVia = [this](TVIVaTEFDTipoRelatorio, int via, const Lista& img, int& ret) {
            eventos.push_back("Via " + std::to_string(via) + " " + JuntarTexto(img, "|"));
            ret = 1;
        };
        tef.OnInfoECF = [this](TVIVaTEFDInfoECF op, std::string& ret) {
            if (op == TVIVaTEFDInfoECF::ineEstadoECF)
                ret = std::string(1, estado);
            else if (op == TVIVaTEFDInfoECF::ineSubTotal)
                ret = FormatarNumero("0.00", subTotal);
            else
                ret = "0";
        };
        tef.OnComandaECFPagamento = [this](const std::string& i, const Currency& v, int& ret) {
            eventos.push_back("Pagamento " + i + " " + FormatarNumero("0.00", v));
            subTotal -= v;
            ret = 1;
        };
        tef.OnAguardaResp = [this](const std::string& a, int s, bool& interromper) {
            eventos.push_back("Aguarda " + a + " " + std::to_string(s));
            if (interromperEspera) interromper = true;
        };
    }

    // The library's file split into the loader's two settings.
    template <class C>
    static void Apontar(C& cliente, const std::string& arquivo) {
        const std::filesystem::path p(arquivo);
        cliente.PathDLL = p.parent_path().string();
        cliente.NomeDLL = p.filename().string();
    }

    // Writes the script and starts a new journal.
    void Roteiro(std::initializer_list<std::string> linhas) {
        std::ofstream f(roteiro, std::ios::trunc);
        for (const auto& l : linhas) f << l << "\n";
        std::filesystem::remove(roteiro + ".diario");
    }
    void LimparDiario() { std::filesystem::remove(roteiro + ".diario"); }
    Lista Diario() const {
        Lista r;
        std::ifstream f(roteiro + ".diario");
        for (std::string l; std::getline(f, l);) r.push_back(l);
        return r;
    }
    // The journal lines that start with the prefix.
    Lista Diario(const std::string& prefixo) const {
        Lista r;
        for (const auto& l : Diario())
            if (IniciaCom(l, prefixo)) r.push_back(l);
        return r;
    }
    Lista Eventos(const std::string& prefixo) const {
        Lista r;
        for (const auto& e : eventos)
            if (IniciaCom(e, prefixo)) r.push_back(e);
        return r;
    }
    Lista Backups() const {
        Lista r;
        for (const auto& e : std::filesystem::directory_iterator(dir.path() / "backup"))
            r.push_back(e.path().string());
        return r;
    }
    // The one backup marked confirmed (as a confirmation of earlier
    // transactions leaves it on disk) is cancelled at recovery and let go,
    // with nothing to tell the operator.
    void CancelarBackupConfirmado() {
        const Lista backups = Backups();
        ASSERT_EQ(backups.size(), 1u);
        TVIVaTEFDArquivo a;
        a.LeArquivo(backups[0]);
        a.GravaInformacao(899, 1, "S");
        a.GravarArquivo(backups[0], false, true);
        eventos.clear();
        tef.CancelarTransacoesPendentes();
        EXPECT_TRUE(Backups().empty());
        EXPECT_TRUE(Eventos("Msg").empty()) << JuntarTexto(eventos, "\n");
    }
    static std::string Erro(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    }

    // Drive C of the managers' Windows names, while the component lives.
    struct TRaizC {
        explicit TRaizC(const std::string& pasta) { DefinirRaizUnidade('C', pasta); }
        ~TRaizC() { DefinirRaizUnidade('C', ""); }
    };

    TempDir dir;
    TRelogioTeste relogio;
    std::optional<TRelogioInstalado> instalado;
    TRaizC raiz;
    TVIVaTEFD tef;
    std::string roteiro;

    Lista eventos;
    std::deque<bool> sims;  // answers of the yes/no questions (No when empty)
    bool interromperEspera = false;
    char estado = 'V';
    Currency subTotal = Currency(100);
};

}  // namespace pdv::test
