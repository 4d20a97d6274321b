#include "sat/pcn_cfe_canc.h"

#include "platform/arquivos.h"
#include "sat/pcn_cfe_canc_r.h"
#include "sat/pcn_cfe_canc_w.h"

namespace pdv::pcnCFeCanc {

void Tide::Clear() {
    cUF = 0;
    modelo = 0;
    nserieSAT = 0;
    numeroCaixa = 0;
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

void TCFeCanc::Clear() {
    infCFe.Clear();
    ide.Clear();
    Emit.Clear();
    ClearSessao();
}

void TCFeCanc::ClearSessao() {
    FXMLOriginal.clear();
    NomeArquivo.clear();
    ide.ClearSessao();
    Dest.Clear();
    Total.Clear();
    InfAdic.Clear();
    signature.Clear();
}

std::string TCFeCanc::GerarXML(bool ApenasTagsAplicacao) {
    pcnCFeCancW::TCFeCancW escritor(*this);
    escritor.Gerador.Opcoes.RetirarAcentos = RetirarAcentos;
    escritor.Gerador.Opcoes.RetirarEspacos = RetirarEspacos;
    escritor.Gerador.Opcoes.IdentarXML = IdentarXML;
    escritor.Gerador.Opcoes.TamanhoIdentacao = TamanhoIdentacao;
    escritor.GerarXml(ApenasTagsAplicacao);
    FXMLOriginal = escritor.Gerador.ArquivoFormatoXML;
    return FXMLOriginal;
}

std::string TCFeCanc::AsXMLString() { return FXMLOriginal.empty() ? GerarXML(false) : FXMLOriginal; }

void TCFeCanc::SetXMLString(const std::string& AValue) {
    pcnCFeCancR::TCFeCancR leitor(*this);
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

bool TCFeCanc::LoadFromFile(const std::string& AFileName) {
    SetXMLString(LerArquivoXMLCFe(AFileName));
    NomeArquivo = AFileName;
    return true;
}

bool TCFeCanc::SaveToFile(const std::string& AFileName) {
    GravarArquivo(AFileName, AsXMLString());
    NomeArquivo = AFileName;
    return true;
}

}  // namespace pdv::pcnCFeCanc
