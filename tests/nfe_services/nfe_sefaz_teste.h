// What the suites against the simulated tax authority share: one simulator
// per suite, reset before each test, and an NFC-e component that trusts it
// and takes its endpoint file.
#pragma once

#include <filesystem>

#include "nfe_services/viva_nfe.h"
#include "platform/envio_http.h"
#include "tests/nfe_model/nfe_w_apoio.h"
#include "tests/nfe_services/nfe_lista_apoio.h"
#include "tests/support/certificados_teste.h"
#include "tests/support/sefaz_simulada.h"
#include "tests/support/servidor_teste.h"

namespace pdv::test {

class NFeComSefaz : public NFeTeste {
  protected:
    static void SetUpTestSuite() { sefaz_ = new TSefazSimulada(); }
    static void TearDownTestSuite() {
        delete sefaz_;
        sefaz_ = nullptr;
    }

    NFeComSefaz() {
        IsolarDoProxyDoAmbiente();
        std::filesystem::copy_file(Cert("ca.crt"), app_.path() / "raizes.pem");
        DefinirArquivoRaizesExtras((app_.path() / "raizes.pem").string());
        sefaz_->Reiniciar();
        AcertarRelogio(*sefaz_);
        ConfigurarComponente(nfe_, App());
        auto& c = nfe_.Configuracoes();
        c.Geral().SetSSLHttpLib(TSSLHttpLib::httpOpenSSL);
        c.Arquivos().SetIniServicos(sefaz_->ArquivoServicos().string());
        c.WebServices().SetTimeOut(10000);
    }
    ~NFeComSefaz() override { DefinirArquivoRaizesExtras(""); }

    std::vector<TEntradaDiario> Diario() const { return sefaz_->Diario(); }
    // The authority receives the documents at the moment they are dated.
    static void AcertarRelogio(TSefazSimulada& sefaz) {
        sefaz.DefinirRelogio(Iso8601ParaUTC({EmissaoDosDocumentos(), -180}));
    }

    static inline TSefazSimulada* sefaz_ = nullptr;
    TVIVaNFe nfe_;
};

}  // namespace pdv::test
