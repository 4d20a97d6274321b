#include "sat/pcn_cfe.h"

#include "platform/arquivos.h"
#include "platform/texto.h"
#include "sat/pcn_cfe_r.h"
#include "sat/pcn_cfe_w.h"

namespace pdv::pcnCFe {

void Tide::Clear() {
    cUF = 0;
    modelo = 0;
    nserieSAT = 0;
    numeroCaixa = 0;
    tpAmb = TpcnTipoAmbiente::taHomologacao;
    CNPJ.clear();
    signAC.clear();
    ClearSessao();
}

void Tide::ClearSessao() {
    cNF = 0;
    nCFe = 0;
    LimparEmissao();
    cDV = 0;
    assinaturaQRCODE.clear();
}

void TCFe::Clear() {
    infCFe.Clear();
    ide.Clear();
    Emit.Clear();
    ClearSessao();
}

void TCFe::ClearSessao() {
    FXMLOriginal.clear();
    NomeArquivo.clear();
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
    FXMLOriginal = texto;
    return texto;
}

std::string TCFe::AsXMLString() { return FXMLOriginal.empty() ? GerarXML(false) : FXMLOriginal; }

void TCFe::SetXMLString(const std::string& AValue) {
    pcnCFeR::TCFeR leitor(*this);
    leitor.Leitor.Arquivo = TextoXMLParaLeitor(AValue);
    // The reader may have cleared the model before it failed; the last
    // document text stays the model's text.
    const std::string anterior = FXMLOriginal;
    try {
        leitor.LerXml();
    } catch (...) {
        FXMLOriginal = anterior;
        throw;
    }
    FXMLOriginal = AValue;
}

bool TCFe::LoadFromFile(const std::string& AFileName) {
    SetXMLString(LerArquivoXMLCFe(AFileName));
    NomeArquivo = AFileName;
    return true;
}

bool TCFe::SaveToFile(const std::string& AFileName) {
    GravarArquivo(AFileName, AsXMLString());
    NomeArquivo = AFileName;
    return true;
}

}  // namespace pdv::pcnCFe
