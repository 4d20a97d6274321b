// What the SAT tests share: a minimal SAT owner for the configuration objects
// and the device models, and a state folder of the simulated SAT library.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fiscal_core/dfe_ssl.h"
#include "platform/componente.h"
#include "sat/viva_sat_config.h"
#include "sat/viva_sat_dono.h"
#include "tests/support/test_support.h"

namespace pdv::test {

// The activation code, emergency code and identities of the prepared device.
inline constexpr const char* kCodigoAtivacao = "12345678";
inline constexpr const char* kCodigoEmergencia = "87654321";
inline constexpr const char* kCnpjContribuinteSAT = "27418596000109";
inline constexpr const char* kCnpjSoftwareHouseSAT = "09134418000166";
inline constexpr const char* kAssinaturaAC = "ASSINATURA-DO-AC-DE-TESTE";
inline constexpr const char* kSerieSAT = "900004019";

// Stands for the SAT component: answers what its owned objects ask and
// counts the activation-code reads.
class TDonoSATTeste : public TVIVaComponent, public IVIVaSATDono {
  public:
    TDonoSATTeste();

    const std::string& NomeDLL() const override { return FNomeDLL; }
    int numeroSessao() const override { return FnumeroSessao; }
    std::string codigoDeAtivacao() override {
        ++LeiturasCodigo;
        return FCodigo;
    }
    TVIVaSATConfig& Config() override { return *FConfig; }
    std::string GetNomeModeloCFe() const override { return "CFe"; }
    const TVIVaSATCalcPathEvent& EventoCalcPath() const override { return OnCalcPath; }
    TDFeSSL& SSL() override { return FSSL; }

    std::string FNomeDLL;
    int FnumeroSessao = 0;
    std::string FCodigo = kCodigoAtivacao;
    int LeiturasCodigo = 0;
    TVIVaSATCalcPathEvent OnCalcPath;

  private:
    TDFeSSL FSSL;
    TVIVaSATConfig* FConfig;
};

// The built simulated library, the build without ConsultarSAT, and the tool
// that prepares a state folder.
std::string BibliotecaSatSimulado();
std::string BibliotecaSatSemConsultarSAT();

// A state folder of the simulated SAT for one test, named by the library's
// environment variable while the object lives. Activated for the test
// company and software house unless asked otherwise; the device's key pair
// is made once and shared by the tests of the run.
class TSatSimuladoTeste {
  public:
    explicit TSatSimuladoTeste(bool ativado = true);
    ~TSatSimuladoTeste();
    TSatSimuladoTeste(const TSatSimuladoTeste&) = delete;
    TSatSimuladoTeste& operator=(const TSatSimuladoTeste&) = delete;

    std::string Pasta() const { return FPasta.str(); }
    // "chave=valor" lines for the preparing tool.
    void Preparar(const std::string& linhas) const;
    // Replaces the control file (the switches).
    void Controle(const std::string& linhas) const;
    std::map<std::string, std::string> Estado() const;
    // What the library received last: its name, then each argument (codes
    // as "sha256:" + their digest).
    std::pair<std::string, std::vector<std::pair<std::string, std::string>>> UltimaChamada() const;
    std::string Certificado() const { return Pasta() + "/certificado.pem"; }

  private:
    TempDir FPasta;
};

// "sha256:" + the lower-case hex digest, as the library records a code.
std::string ComoSegredo(const std::string& codigo);
// The fields of an answer ("|"-separated, empty ones kept).
std::vector<std::string> Campos(const std::string& resposta);

}  // namespace pdv::test
