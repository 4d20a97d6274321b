/*
 * Rebuilds a cancellation model from XML text in a single pass. The model is emptied first; then
 * each group is cut out with rExtrai and its fields are read from that cut, so a missing group
 * leaves its part as Clear left it. Helpers shared with the sale read the state of ide, the
 * address, the fiscal notes and the signature.
 */
#include "sat/pcn_cfe_canc_r.h"

#include "platform/formatar_numero.h"

namespace pdv::pcnCFeCancR {

namespace {

using enum TpcnTipoCampo;

}  // namespace

bool TCFeCancR::LerXml() {
    CFeCanc.Clear();

    if (!Leitor.rExtrai(1, "infCFe").empty()) {
        pcnCFeCanc::TInfCFe& inf = CFeCanc.infCFe;
        // Only the identifier loses its prefix; chCanc is stored as the attribute gives it.
        inf.ID = IdentificadorSemPrefixoCFe(Leitor.rAtributo("Id").ComoTexto());
        inf.versao = TextoParaDoubleDef(Leitor.rAtributo("versao").ComoTexto(), 0);
        inf.chCanc = Leitor.rAtributo("chCanc").ComoTexto();
        inf.SetdEmi(Leitor.rCampo(tcDatCFe, "dEmi").ComoDataHora());
        inf.SethEmi(Leitor.rCampo(tcHorCFe, "hEmi").ComoDataHora());
    }

    if (!Leitor.rExtrai(1, "ide").empty()) LerIdeCFe(Leitor, CFeCanc.ide);

    if (!Leitor.rExtrai(1, "emit").empty()) {
        pcnCFeCanc::TEmit& emit = CFeCanc.Emit;
        emit.CNPJ = Leitor.rCampoCNPJCPF();
        emit.xNome = Leitor.Texto("xNome");
        emit.xFant = Leitor.Texto("xFant");
        emit.IE = Leitor.Texto("IE");
        emit.IM = Leitor.Texto("IM");
        LerEnderEmitCFe(Leitor, emit.EnderEmit);
    }

    if (!Leitor.rExtrai(1, "dest").empty()) CFeCanc.Dest.CNPJCPF = Leitor.rCampoCNPJCPF();
    if (!Leitor.rExtrai(1, "total").empty()) CFeCanc.Total.vCFe = Leitor.Valor("vCFe");
    if (!Leitor.rExtrai(1, "infAdic").empty()) LerObsFiscoCFe(Leitor, CFeCanc.InfAdic.obsFisco);

    LerAssinaturaCFe(Leitor, CFeCanc.signature);
    return true;
}

}  // namespace pdv::pcnCFeCancR
