/*
 * Fetches documents from the national distribution and files each one under a name made from its
 * own content. DefinirDadosMsg sends the three search fields as the caller left them, and
 * TratarResposta walks the documents of the reply. For each it asks NomeDoDocumento for a name,
 * lists it, and saves the XML in the folder given by PastaDocumento if the settings allow. A
 * document without a name is neither listed nor saved, though it remains in the parsed result.
 */
#include "nfe_services/nfe_distribuicao_dfe.h"

#include "fiscal_core/texto_xml.h"
#include "nfe_services/servicos_sefaz.h"
#include "nfe_services/viva_nfe.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The length alone is not enough: 44 characters with a slash or a letter among them fail the
// second test, so such a text does not become a file name.
bool ChaveDe44Digitos(const std::string& chave) {
    return chave.size() == 44 && ExtrairDigitos(chave) == chave;
}

// Pads a sequence number for the file name: 3 gives "03", 12 stays "12" and 123 stays "123".
std::string ComDoisDigitos(int n) {
    std::string s = std::to_string(n);
    return s.size() < 2 ? "0" + s : s;
}

}  // namespace

TDistribuicaoDFe::TDistribuicaoDFe(TVIVaNFe& AOwner) : TNFeWebService(AOwner) { TDistribuicaoDFe::Clear(); }

// The body and header elements are set after the base Clear, so that they replace whatever it
// leaves there. The search fields are kept; the list of names is emptied.
void TDistribuicaoDFe::Clear() {
    TNFeWebService::Clear();
    FPStatus = TStatusVIVaNFe::stDistDFeInt;
    FPLayout = TLayOut::LayDistDFeInt;
    FPArqEnv = "con-dist-dfe";
    FPArqResp = "dist-dfe";
    FPBodyElement = "nfeDistDFeInteresse";
    FPHeaderElement.clear();
    FListaArqs.clear();
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>();
}

void TDistribuicaoDFe::DefinirServicoEAction() {
    FPServico = UrlWsdl() + std::string(sefaz::kDistribuicaoDFe.ns4);
    FPSoapAction = FPServico + std::string(sefaz::kDistribuicaoDFe.operacao);
}

void TDistribuicaoDFe::DefinirDadosMsg() {
    TDistDFeInt dist;
    dist.tpAmb = ConfiguracoesNFe()->WebServices().Ambiente;
    dist.cUFAutor = cUFAutor;
    dist.CNPJCPF = CNPJCPF;
    dist.ultNSU = Trim(ultNSU);
    dist.NSU = Trim(NSU);
    dist.chNFe = Trim(chNFe);
    dist.Versao = FPVersaoServico;
    CopiarOpcoesGerador(dist.Gerador.Opcoes);
    dist.GerarXML();
    FPDadosMsg = dist.Gerador.ArquivoFormatoXML;
}

// Both NF-e kinds take their key from resNFe, and the suffix tells the summary from the full
// document. An empty result tells the caller to skip the item.
std::string TDistribuicaoDFe::NomeDoDocumento(const TdocZipCollectionItem& item) {
    using enum TSchemaNFe;
    switch (item.schema) {
        case schresNFe:
            return ChaveDe44Digitos(item.resNFe.chNFe) ? item.resNFe.chNFe + "-resNFe.xml" : "";
        case schprocNFe:
            return ChaveDe44Digitos(item.resNFe.chNFe) ? item.resNFe.chNFe + "-nfe.xml" : "";
        case schresEvento: {
            if (!ChaveDe44Digitos(item.resEvento.chNFe)) return {};
            // Joins event type, key and sequence, then keeps the digits. If the type's text is
            // 110111, the name has 6 + 44 + 2 = 52 digits, so two events of one document do not
            // share a file.
            const std::string nome =
                ExtrairDigitos(TpEventoParaTexto(item.resEvento.tpEvento) + item.resEvento.chNFe +
                               ComDoisDigitos(item.resEvento.nSeqEvento));
            return nome + "-resEventoNFe.xml";
        }
        case schprocEventoNFe: {
            // Only the digits of the identifier are used; one without digits gives no name.
            const std::string id = ExtrairDigitos(item.procEvento.Id);
            return id.empty() ? "" : id + "-procEventoNFe.xml";
        }
        default:
            return {};
    }
}

// Events are filed by event type and by the CNPJ or CPF they carry; the default covers both NF-e
// kinds, filed by the issuer's data.
std::string TDistribuicaoDFe::PastaDocumento(const TdocZipCollectionItem& item) {
    auto& arquivos = ConfiguracoesNFe()->Arquivos();
    const TDateTime data = arquivos.EmissaoPathNFe ? item.resNFe.dhEmi : Agora();
    switch (item.schema) {
        case TSchemaNFe::schresEvento:
            return arquivos.GetPathEvento(item.resEvento.tpEvento, item.resEvento.CNPJCPF, data);
        case TSchemaNFe::schprocEventoNFe:
            return arquivos.GetPathEvento(item.procEvento.tpEvento, item.procEvento.CNPJ, data);
        default:
            return arquivos.GetPathDownload(item.resNFe.xNome, item.resNFe.CNPJCPF, data);
    }
}

bool TDistribuicaoDFe::TratarResposta() {
    FPRetWS = PrimeiraTagPreenchida(FPRetornoWS, {"nfeDistDFeInteresseResult", "nfeResultMsg"});
    ExigirResposta();

    // One read serves the files and the fields: the documents are saved as
    // they came, and an escaped answer is decoded once, as a whole.
    FretDistDFeInt = std::make_unique<TRetDistDFeInt>();
    FretDistDFeInt->Leitor.Arquivo = TextoDaResposta(FPRetWS);
    FretDistDFeInt->LerXml();

    const auto& arquivos = ConfiguracoesNFe()->Arquivos();
    for (const auto& item : FretDistDFeInt->docZip) {
        if (item.XML.empty()) continue;
        FNomeArq = NomeDoDocumento(item);
        if (FNomeArq.empty()) continue;
        // Listed before the saving test, so the caller sees the names even when nothing is
        // written.
        FListaArqs.push_back(FNomeArq);
        const bool evento =
            item.schema == TSchemaNFe::schresEvento || item.schema == TSchemaNFe::schprocEventoNFe;
        // An NF-e needs only Salvar. An event needs Salvar and SalvarEvento, so SalvarEvento alone
        // saves nothing.
        if (arquivos.Salvar && (!evento || arquivos.SalvarEvento))
            DFeOwner().Gravar(FNomeArq, item.XML, PastaDocumento(item));
    }

    FPMsg = FretDistDFeInt->xMotivo;
    // Documents are saved before the status is looked at; 137 and 138 are the values that give
    // true.
    return FretDistDFeInt->cStat == 137 || FretDistDFeInt->cStat == 138;
}

std::string TDistribuicaoDFe::MontarMsgLog() {
    const TRetDistDFeInt& r = *FretDistDFeInt;
    return "Versão Layout: " + r.versao + " \r\nAmbiente: " + TipoAmbienteParaTexto(r.tpAmb) +
           " \r\nVersão Aplicativo: " + r.verAplic + " \r\nStatus Código: " + std::to_string(r.cStat) +
           " \r\nStatus Descrição: " + r.xMotivo + " \r\nResposta: " + DataHoraLog(r.dhResp) +
           " \r\nÚltimo NSU: " + r.ultNSU + " \r\nMáximo NSU: " + r.maxNSU + " \r\n";
}

std::string TDistribuicaoDFe::MontarMsgErro(const std::exception&) {
    return "WebService Distribuição de DFe:\r\n- Inativo ou Inoperante tente novamente.";
}

}  // namespace pdv
