/*
 * Empties the cancellation model and moves it to and from XML by handing itself to a short-lived
 * writer or reader.
 */
#include "sat/pcn_cfe_canc.h"

#include "sat/pcn_cfe_canc_r.h"
#include "sat/pcn_cfe_canc_w.h"

namespace pdv::pcnCFeCanc {

void TCFeCanc::Clear() {
    infCFe.Clear();
    ide.Clear();
    Emit.Clear();
    ClearSessao();
}

// Leaves infCFe and Emit alone, so the version, the sale's key and the emitter outlast a session.
void TCFeCanc::ClearSessao() {
    LimparDocumento();
    ide.ClearSessao();
    Dest.Clear();
    Total.Clear();
    InfAdic.Clear();
    signature.Clear();
}

std::string TCFeCanc::GerarXML(bool ApenasTagsAplicacao) {
    pcnCFeCancW::TCFeCancW escritor(*this);
    // Set before GerarXml, which carries them into the fresh generator it starts from.
    escritor.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    escritor.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    escritor.Gerador.Opcoes.IdentarXML = IdentarXML;
    escritor.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
    escritor.GerarXml(ApenasTagsAplicacao);
    FXMLOriginal = escritor.Gerador.ArquivoFormatoXML;
    return FXMLOriginal;
}

void TCFeCanc::LerXml(const std::string& texto) {
    pcnCFeCancR::TCFeCancR leitor(*this);
    leitor.Leitor.Arquivo = texto;
    leitor.LerXml();
}

}  // namespace pdv::pcnCFeCanc
