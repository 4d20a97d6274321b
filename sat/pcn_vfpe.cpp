/*
 * Gives the validator messages their XML conversions and their reset rules. Requests pass through
 * XMLDaRequisicao, which runs the matching writer and converts its finished text. Incoming text
 * passes through LerResposta, whose reader first calls the message's own Clear and then fills the
 * fields. The Clear methods are thus part of each parse, and what they reset or leave alone
 * decides what survives it.
 */
#include "sat/pcn_vfpe.h"

#include "platform/texto.h"
#include "sat/pcn_vfpe_r.h"
#include "sat/pcn_vfpe_w.h"

namespace pdv {

namespace {

// The request XML in the Windows-1252 form the command file carries, alerts
// or not.
template <class Writer, class Modelo>
std::string XMLDaRequisicao(const Modelo& m) {
    Writer w(m);
    w.Gerador.Opcoes.IdentarXML = false;
    w.GerarXml();
    // The conversion comes last, on the finished text, so the writers themselves work in UTF-8.
    return Utf8ParaWin1252(w.Gerador.ArquivoFormatoXML);
}

template <class Reader, class Modelo>
void LerResposta(Modelo& m, const std::string& xml) {
    // The reader is bound to the message itself, so results land there directly and nothing has to
    // be copied back.
    Reader r(m);
    r.Leitor.Arquivo = xml;
    r.LerXml();
}

}  // namespace

// TEnviarPagamentoR calls this before reading, so the five fields left out here also keep their
// values through SetAsXMLString.
void TEnviarPagamento::Clear() {
    Identificador = 0;
    ChaveAcessoValidador.clear();
    ChaveRequisicao.clear();
    Estabelecimento.clear();
    SerialPOS.clear();
    CNPJ.clear();
    IcmsBase = Currency();
    ValorTotalVenda = Currency();
}

std::string TEnviarPagamento::GetAsXMLString() const { return XMLDaRequisicao<TEnviarPagamentoW>(*this); }

void TEnviarPagamento::SetAsXMLString(const std::string& xml) { LerResposta<TEnviarPagamentoR>(*this, xml); }

void TStatusPagamento::Clear() {
    Identificador = Parcelas = IDFila = UltimosQuatroDigitos = 0;
    // The loop resets the texts through pointers; a new text field has to join this list or it
    // keeps its old value.
    for (std::string* s : {&ChaveAcessoValidador, &CodigoAutorizacao, &Bin, &DonoCartao, &DataExpiracao,
                           &InstituicaoFinanceira, &CodigoPagamento, &Tipo})
        s->clear();
    ValorPagamento = Currency();
}

std::string TStatusPagamento::GetAsXMLString() const { return XMLDaRequisicao<TStatusPagamentoW>(*this); }

void TVerificarStatusValidador::Clear() {
    Identificador = 0;
    ChaveAcessoValidador.clear();
    IDFila = 0;
    CNPJ.clear();
}

std::string TVerificarStatusValidador::GetAsXMLString() const {
    return XMLDaRequisicao<TVerificarStatusValidadorW>(*this);
}

void TRespostaFiscal::Clear() {
    Identificador = 0;
    IDFila = 0;
    for (std::string* s : {&ChaveAcessoValidador, &ChaveAcesso, &Nsu, &NumerodeAprovacao, &Bandeira,
                           &Adquirente, &CNPJ, &ImpressaoFiscal, &NumeroDocumento})
        s->clear();
}

std::string TRespostaFiscal::GetAsXMLString() const { return XMLDaRequisicao<TRespostaFiscalW>(*this); }

void TRespostaPagamento::SetXML(const std::string& AValue) {
    // The raw text is stored before parsing, so XML() still gives the new text if the reader
    // raises.
    FXML = AValue;
    LerResposta<TRespostaPagamentoR>(*this, FXML);
}

// FXML is deliberately not touched: the reader calls this after SetXML has stored the text, and
// emptying it here would lose the answer just received.
void TRespostaPagamento::Clear() {
    IntegradorResposta.Clear();
    IDPagamento = 0;
    Mensagem.clear();
    StatusPagamento.clear();
    Retorno.clear();
}

void TRespostaStatusPagamento::SetXML(const std::string& AValue) {
    FXML = AValue;
    LerResposta<TRespostaStatusPagamentoR>(*this, FXML);
}

void TRespostaStatusPagamento::Clear() {
    IntegradorResposta.Clear();
    Retorno.clear();
}

void TRespostaVerificarStatusValidador::SetXML(const std::string& AValue) {
    FXML = AValue;
    LerResposta<TRespostaVerificarStatusValidadorR>(*this, FXML);
}

// Runs at construction and again before each parse, so an element absent from the new answer
// cannot show the previous card's data.
void TRespostaVerificarStatusValidador::Clear() {
    IntegradorResposta.Clear();
    for (std::string* s : {&CodigoAutorizacao, &Bin, &DonoCartao, &DataExpiracao, &InstituicaoFinanceira,
                           &CodigoPagamento, &Tipo, &Retorno})
        s->clear();
    Parcelas = UltimosQuatroDigitos = IDFila = 0;
    ValorPagamento = Currency();
}

void TRetornoRespostaFiscal::SetXML(const std::string& AValue) {
    FXML = AValue;
    LerResposta<TRetornoRespostaFiscalR>(*this, FXML);
}

void TRetornoRespostaFiscal::Clear() {
    IntegradorResposta.Clear();
    IdRespostaFiscal.clear();
}

}  // namespace pdv
