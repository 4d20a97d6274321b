/*
 * Links a receipt printer with its SAT component and records which documents and layout to print.
 * The Imprimir methods print nothing themselves: they store the pointers and FpLayOut, which an
 * override reads after calling the base. A null document is taken from the linked component, so
 * the link has to exist by then. The QR-code text, quantity text and file name are computed on
 * request without changing the object.
 */
#include "sat/viva_sat_extrato_class.h"

#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"
#include "sat/viva_sat.h"
#include "sat/viva_sat_erro.h"

namespace pdv {

TVIVaSATExtratoLogo TVIVaSATExtratoLogo::DeBytes(std::string bytes) {
    TVIVaSATExtratoLogo logo;
    // An empty input is a valid "no logo" with Formato left at Nenhum, not an error.
    if (bytes.empty()) return logo;
    if (IniciaCom(bytes, "BM"))
        logo.Formato = TFormato::BMP;
    else if (IniciaCom(bytes, "\xFF\xD8\xFF"))
        logo.Formato = TFormato::JPEG;
    else
        throw EVIVaSATErro("Logotipo deve ser uma imagem BMP ou JPEG");
    logo.Dados = std::move(bytes);
    return logo;
}

TVIVaSATExtratoLogo TVIVaSATExtratoLogo::DoArquivo(const std::string& caminho) {
    return DeBytes(LerArquivoBinario(caminho));
}

void TVIVaSATExtratoClass::DefinirVIVaSAT(TVIVaComponent* AValue) {
    if (AValue == FVIVaSATComponente) return;
    TVIVaSAT* novo = nullptr;
    if (AValue) {
        // The type is checked before anything changes, so a wrong component leaves the old link
        // intact.
        novo = dynamic_cast<TVIVaSAT*>(AValue);
        if (!novo) throw EVIVaSATErro("VIVaSATExtrato.SAT deve ser do tipo TVIVaSAT");
    }
    TVIVaSAT* antigo = FVIVaSAT;
    if (antigo) antigo->RemoveFreeNotification(this);
    // Both fields change before SetExtrato is called on either side, so a call back with the same
    // component finds the link in place and returns.
    FVIVaSAT = novo;
    FVIVaSATComponente = AValue;
    // Each side returns at once when the link is already in place, which
    // ends the calls between the two setters.
    if (antigo && antigo->Extrato() == this) antigo->SetExtrato(nullptr);
    if (novo) {
        novo->FreeNotification(this);
        novo->SetExtrato(this);
    }
}

void TVIVaSATExtratoClass::TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) {
    TVIVaComponent::TratarNotificacao(AComponent, Operation);
    // The component may be in its destructor: compared by address only.
    if (Operation == opRemove && FVIVaSATComponente && AComponent == FVIVaSATComponente) {
        FVIVaSAT = nullptr;
        FVIVaSATComponente = nullptr;
    }
}

TVIVaSAT& TVIVaSATExtratoClass::ExigirVIVaSAT() const {
    if (!FVIVaSAT) throw EVIVaSATErro("Componente VIVaSAT não atribuído");
    return *FVIVaSAT;
}

void TVIVaSATExtratoClass::SelecionarCFe(pcnCFe::TCFe* ACFe) { FpCFe = ACFe ? ACFe : &ExigirVIVaSAT().CFe(); }

void TVIVaSATExtratoClass::SelecionarCFeCanc(pcnCFeCanc::TCFeCanc* ACFeCanc) {
    FpCFeCanc = ACFeCanc ? ACFeCanc : &ExigirVIVaSAT().CFeCanc();
}

// Splits at the last "/": "/tmp/" has a folder and no name, so the key of the CF-e supplies it,
// while "a.pdf" has a name and no folder, so PathApp supplies that. With no linked component an
// empty name stays empty.
std::string TVIVaSATExtratoClass::NomeArquivo() const {
    const std::string valor = FNomeArquivo;
    const size_t barra = valor.find_last_of('/');
    std::string pasta = barra == std::string::npos ? std::string() : valor.substr(0, barra + 1);
    std::string nome = barra == std::string::npos ? valor : valor.substr(barra + 1);
    if (Trim(pasta).empty()) pasta = PathApp();
    if (Trim(nome).empty() && FVIVaSAT) {
        // The key comes from a device's answer: only 44 digits make a name.
        const std::string& chave = FVIVaSAT->CFe().infCFe.ID;
        if (!DigitosDeTamanho(chave, 44))
            throw EVIVaSATErro("Chave de acesso inválida para o nome do arquivo: \"" + chave + "\"");
        nome = chave + ".pdf";
    }
    return (pasta.empty() ? std::string() : IncluirBarra(pasta)) + Trim(nome);
}

std::string TVIVaSATExtratoClass::CalcularConteudoQRCode(const std::string& ID, TDateTime dEmi_hEmi,
                                                         const Currency& Valor, const std::string& CNPJCPF,
                                                         const std::string& assinaturaQRCODE) const {
    // "0.00" has no grouping: its one "," is the decimal separator.
    const std::string valor = SubstituirTexto(FormatarNumero("0.00", Valor), ",", ".");
    return ID + "|" + FormatDateTime("yyyymmddhhnnss", dEmi_hEmi) + "|" + valor + "|" + Trim(CNPJCPF) + "|" +
           assinaturaQRCODE;
}

std::string TVIVaSATExtratoClass::FormatQuantidade(const Currency& dValor, bool dForcarDecimais) const {
    // Raw() counts ten-thousandths: 2 is 20000, remainder 0, and prints without decimals; 2.5 is
    // 25000, remainder 5000, and goes through Mask_qCom.
    if (dValor.Raw() % 10000 == 0 && !dForcarDecimais) return FormatarNumero("0", dValor);
    return FormatarNumero(Mask_qCom, dValor);
}

void TVIVaSATExtratoClass::ImprimirExtrato(pcnCFe::TCFe* ACFe) {
    // Throws for a null document without a link, before FpLayOut changes.
    SelecionarCFe(ACFe);
    FpLayOut = TVIVaSATExtratoLayOut::lCompleto;
}

void TVIVaSATExtratoClass::ImprimirExtratoResumido(pcnCFe::TCFe* ACFe) {
    SelecionarCFe(ACFe);
    FpLayOut = TVIVaSATExtratoLayOut::lResumido;
}

void TVIVaSATExtratoClass::ImprimirExtratoCancelamento(pcnCFe::TCFe* ACFe, pcnCFeCanc::TCFeCanc* ACFeCanc) {
    SelecionarCFe(ACFe);
    // If this throws, FpCFe already points to the new sale while FpCFeCanc and FpLayOut keep their
    // earlier values.
    SelecionarCFeCanc(ACFeCanc);
    FpLayOut = TVIVaSATExtratoLayOut::lCancelamento;
}

}  // namespace pdv
