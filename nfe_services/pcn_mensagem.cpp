#include "nfe_services/pcn_mensagem.h"

#include "fiscal_core/entidades_xml.h"
#include "nfe_model/pcn_nfe_identificacao.h"

namespace pdv::mensagem {

void AbrirRaiz(TGerador& Gerador, const std::string& Raiz, const std::string& Versao) {
    Gerador.ArquivoFormatoXML.clear();
    Gerador.wGrupo(Raiz + " xmlns=\"" + kNamespaceNFe + "\" versao=\"" + EscaparXML(Versao) + "\"");
}

std::string Texto(TLeitor& Leitor, const std::string& Tag) {
    return Leitor.rCampo(TpcnTipoCampo::tcStr, Tag).ComoTexto();
}

int Inteiro(TLeitor& Leitor, const std::string& Tag) {
    return static_cast<int>(Leitor.rCampo(TpcnTipoCampo::tcInt, Tag).ComoInteiro());
}

TpcnTipoAmbiente Ambiente(TLeitor& Leitor) {
    bool ok = false;
    return TextoParaTipoAmbiente(ok, Texto(Leitor, "tpAmb"));
}

std::string Versao(TLeitor& Leitor) { return Leitor.rAtributo("versao=").ComoTexto(); }

void DataHora(TLeitor& Leitor, const std::string& Tag, TDateTime& Valor, std::optional<int>& OffsetMinutos) {
    const TDataHoraISO lido = Leitor.rCampoComOffset(TpcnTipoCampo::tcDatHor, Tag);
    Valor = lido.DataHora;
    OffsetMinutos = lido.OffsetMinutos;
}

bool StatusCancelada(int cStat) { return cStat == 101 || cStat == 151 || cStat == 155; }

}  // namespace pdv::mensagem
