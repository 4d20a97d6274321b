/*
 * Writes the admCscNFCe request into Gerador and reads the retAdmCscNFCe answer through Leitor.
 * The two classes share no state: the caller fills the request's fields before GerarXML and loads
 * the reader before LerXml.
 */
#include "nfe_services/pcn_adm_csc_nfce.h"

#include <exception>

#include "nfe_services/pcn_mensagem.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

bool TAdmCSCNFCe::GerarXML() {
    using enum TpcnTipoCampo;
    mensagem::AbrirRaiz(Gerador, "admCscNFCe", Versao);
    Gerador.wCampo(tcStr, "AP03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb),
                   "Identificação do Ambiente");
    Gerador.wCampo(tcStr, "AP04", "indOp", 1, 1, 1, IndOperacaoParaTexto(indOP), "Indicador de Operação");
    Gerador.wCampo(tcStr, "AP05", "raizCNPJ", 8, 8, 1, raizCNPJ, "Raiz do CNPJ");
    // For the other operations the code fields are ignored, even when the caller has filled them.
    if (indOP == TpcnIndOperacao::ioRevogaCSC) {
        Gerador.wGrupo("dadosCsc");
        // The field takes exactly six characters, so the number is padded: 7 is written as 000007.
        Gerador.wCampo(tcStr, "AP07", "idCsc", 6, 6, 1, Int64ComZeros(idCsc, 6), "Identificador do CSC");
        Gerador.wCampo(tcStr, "AP08", "codigoCsc", 16, 16, 1, codigoCsc, "Código do CSC");
        Gerador.wGrupo("/dadosCsc");
    }
    Gerador.wGrupo("/admCscNFCe");
    return Gerador.ListaDeAlertas.empty();
}

std::string TAdmCSCNFCe::ObterNomeArquivo() const {
    return FormatDateTime("yyyymmddhhnnss", Agora()) + "-ped-csc.xml";
}

bool TRetAdmCSCNFCe::LerXml() {
    try {
        if (Leitor.rExtrai(1, "retAdmCscNFCe").empty()) return false;
        versao = Leitor.Versao();
        tpAmb = Leitor.Codigo(TextoParaTipoAmbiente, "tpAmb");
        indOP = Leitor.Codigo(TextoParaIndOperacao, "indOp", indOP);
        cStat = Leitor.Inteiro("cStat");
        xMotivo = Leitor.Texto("xMotivo");
        int i = 1;
        // Occurrences count from 1 and the first empty one ends the loop, so two codes leave i at
        // 3. Items are appended to whatever dadosCsc already holds.
        for (; !Leitor.rExtrai(2, "dadosCsc", "", i).empty(); ++i) {
            TRetdadosCscCollectionItem& item = dadosCsc.Add();
            item.idCsc = Leitor.Inteiro("idCsc");
            item.codigoCsc = Leitor.Texto("codigoCsc");
        }
        if (i == 1) dadosCsc.Add();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv
