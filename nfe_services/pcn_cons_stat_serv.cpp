/*
 * Writes the service-status request through Gerador and reads its answer through Leitor. The
 * caller sets tpAmb, cUF and Versao before GerarXML, and Leitor.Arquivo before LerXml.
 */
#include "nfe_services/pcn_cons_stat_serv.h"

#include <exception>

#include "fiscal_core/textos_campos.h"
#include "nfe_services/pcn_mensagem.h"
#include "platform/relogio.h"

namespace pdv {

bool TConsStatServ::GerarXML() {
    using enum TpcnTipoCampo;
    mensagem::AbrirRaiz(Gerador, "consStatServ", Versao);
    Gerador.wCampo(tcStr, "FP03", "tpAmb", 1, 1, 1, TipoAmbienteParaTexto(tpAmb),
                   "Identificação do Ambiente");
    Gerador.wCampo(tcInt, "FP04", "cUF", 2, 2, 1, cUF, "Código do UF (Unidade da Federação)");
    Gerador.wCampo(tcStr, "FP05", "xServ", 6, 6, 1, "STATUS", "Descrição do serviço");
    Gerador.wGrupo("/consStatServ");
    return Gerador.ListaDeAlertas.empty();
}

std::string TConsStatServ::ObterNomeArquivo() const {
    // The clock is read once for all six parts, so the name cannot mix two moments. 5 March 2024
    // at 09:07:02 gives 20240305090702-ped-sta.xml.
    const TDataDecodificada d = DecodeDateTime(Agora());
    return InteiroComZeros(d.Ano, 4) + InteiroComZeros(d.Mes, 2) + InteiroComZeros(d.Dia, 2) +
           InteiroComZeros(d.Hora, 2) + InteiroComZeros(d.Minuto, 2) + InteiroComZeros(d.Segundo, 2) +
           "-ped-sta.xml";
}

bool TRetConsStatServ::LerXml() {
    try {
        if (Leitor.rExtrai(1, "retConsStatServ").empty()) return false;
        LerCabecalho(Leitor);
        LerRecebimento(Leitor);
        // The fields are read in order, so when this value does not convert, dhRetorno and xObs
        // keep what they held before the call.
        tMed = Leitor.Inteiro("tMed");
        Leitor.DataHora("dhRetorno", dhRetorno, dhRetornoOffsetMinutos);
        xObs = Leitor.Texto("xObs");
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace pdv
