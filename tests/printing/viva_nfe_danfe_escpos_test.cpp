// The NFC-e receipt as the printer prints it: whole receipts decoded by the
// independent ESC/POS decoder against hand-checked transcripts, the lines
// that depend on the document, the QR data, document text that looks like
// tags, one write per copy, and the messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "nfe_services/nfe_configuracoes.h"
#include "nfe_services/notas_fiscais.h"
#include "nfe_services/pcn_evento_nfe.h"
#include "platform/data_hora.h"
#include "platform/texto.h"
#include "tests/printing/cups_teste.h"
#include "tests/printing/danfce_teste.h"

namespace pdv {
namespace {

using namespace pdv::test;

Currency C(const char* t) { return Currency::FromString(t); }

// The decoded transcript must equal the hand-checked one in the test data;
// a differing one is written beside the build for review.
void ConferirTranscricao(const std::string& transcricao, const std::string& nome) {
    const auto golden = std::filesystem::path(PDV_PRINTING_TEST_DATA) / ("danfce_" + nome + ".txt");
    const std::string esperado = std::filesystem::exists(golden) ? ReadFile(golden) : std::string();
    if (transcricao != esperado) {
        std::ofstream(std::filesystem::current_path() / ("danfce_" + nome + ".txt"), std::ios::binary) << transcricao;
        ADD_FAILURE() << nome << ": the transcript differs from " << golden << "; see danfce_" << nome
                      << ".txt in " << std::filesystem::current_path();
    }
}

// The cancellation of the receipt's document, registered.
void CarregarCancelamento(TVIVaNFe& nfe, const std::string& justificativa) {
    nfe.EventoNFe().Evento.Clear();
    TInfEventoCollectionItem& e = nfe.EventoNFe().Evento.Add();
    e.InfEvento.tpAmb = TpcnTipoAmbiente::taProducao;
    e.InfEvento.chNFe = "35261211222333000181650010000001231123456783";
    e.InfEvento.CNPJ = "11222333000181";
    e.InfEvento.dhEvento = EncodeDateTime(2026, 12, 21, 10, 45, 0);
    e.InfEvento.tpEvento = TpcnTpEvento::teCancelamento;
    e.InfEvento.nSeqEvento = 1;
    e.InfEvento.versaoEvento = "1.00";
    e.InfEvento.detEvento.nProt = "135260000012345";
    e.InfEvento.detEvento.xJust = justificativa;
    e.RetInfEvento.tpAmb = TpcnTipoAmbiente::taProducao;
    e.RetInfEvento.cStat = 135;
    e.RetInfEvento.xMotivo = "Evento registrado e vinculado a NF-e";
    e.RetInfEvento.nProt = "135260000099999";
    e.RetInfEvento.dhRegEvento = EncodeDateTime(2026, 12, 21, 10, 45, 3);
}

using DanfceTranscricao = DanfceTeste;

TEST_F(DanfceTranscricao, WholeReceiptsMatchTheirHandCheckedTranscripts) {
    // The authorised document as read, printed whole.
    danfe_.ImprimirDANFE(doc_.get());
    ConferirTranscricao(Transcricao(), "venda");

    danfe_.ImprimirDANFEResumido(doc_.get());
    ConferirTranscricao(Transcricao(), "resumido");

    // Homologation, unidentified consumer, two-line items, split taxes, the
    // trade name, and no stored consultation address: the component's.
    {
        TNFe nfe = *doc_;
        nfe.Ide.tpAmb = TpcnTipoAmbiente::taHomologacao;
        nfe.Dest = TDest();
        nfe.infNFeSupl.urlChave.clear();
        danfe_.ImprimeEmUmaLinha = false;
        danfe_.TributosSeparadamente = true;
        danfe_.vTribFed = C("4.10");
        danfe_.vTribEst = C("5.77");
        danfe_.ImprimeNomeFantasia = true;
        danfe_.ImprimirDANFE(&nfe);
        ConferirTranscricao(Transcricao(), "homologacao");
        danfe_.ImprimeEmUmaLinha = true;
        danfe_.TributosSeparadamente = false;
        danfe_.ImprimeNomeFantasia = false;
    }

    // Issued off-line and not yet authorised, the company's copy.
    {
        TNFe nfe = *doc_;
        nfe.Ide.tpEmis = TpcnTipoEmissao::teOffLine;
        nfe.procNFe = TProcNFe();
        danfe_.ViaConsumidor = false;
        danfe_.ImprimirDANFE(&nfe);
        ConferirTranscricao(Transcricao(), "contingencia");
        danfe_.ViaConsumidor = true;
    }

    CarregarCancelamento(nfe_, "Cliente desistiu da compra no caixa");
    danfe_.ImprimirEVENTO(doc_.get());
    ConferirTranscricao(Transcricao(), "cancelamento");
}

}  // namespace
}  // namespace pdv
