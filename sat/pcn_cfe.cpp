/*
 * Connects the sale model to its XML writer and reader, and clears it either wholly or between
 * sales.
 */
#include "sat/pcn_cfe.h"

#include "platform/texto.h"
#include "sat/pcn_cfe_r.h"
#include "sat/pcn_cfe_w.h"

namespace pdv::pcnCFe {

void TCFe::Clear() {
    infCFe.Clear();
    ide.Clear();
    Emit.Clear();
    ClearSessao();
}

void TCFe::ClearSessao() {
    // Drops the cached XML too; otherwise AsXMLString would return the previous sale's document.
    LimparDocumento();
    ide.ClearSessao();
    Dest.Clear();
    Entrega.Clear();
    Total.Clear();
    Pagto.Clear();
    InfAdic.Clear();
    signature.Clear();
    Det.Clear();
}

std::string TCFe::GerarXML(bool ApenasTagsAplicacao) {
    // A new writer per call takes the options as they stand now.
    pcnCFeW::TCFeW escritor(*this);
    escritor.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    escritor.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    escritor.Gerador.Opcoes.IdentarXML = IdentarXML;
    escritor.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
    escritor.Opcoes.AjustarTagNro = AjustarTagNro;
    escritor.GerarXml(ApenasTagsAplicacao);
    // The document holds what the 8-bit code page holds: any other
    // character becomes "?".
    std::string texto = Win1252ParaUtf8(Utf8ParaWin1252(escritor.Gerador.ArquivoFormatoXML));
    if (!DeclaraUtf8(texto)) texto = kDeclaracaoXMLCFe + texto;
    // AsXMLString returns this text from now on, so later field changes need another GerarXML.
    FXMLOriginal = texto;
    return texto;
}

void TCFe::LerXml(const std::string& texto) {
    pcnCFeR::TCFeR leitor(*this);
    leitor.Leitor.Arquivo = texto;
    leitor.LerXml();
}

}  // namespace pdv::pcnCFe
