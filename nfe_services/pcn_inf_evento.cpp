/*
 * Supplies the texts and codes an event derives from its other data: the descriptions of its type,
 * its authority code and the condition of use of a correction letter. One table, Descricao, stands
 * behind both the short description that goes into the request and the long one meant for display.
 * Nothing is cached, so a change of type or key shows in the next call.
 */
#include "nfe_services/pcn_inf_evento.h"

#include "platform/texto.h"

namespace pdv {

// The adjacent literals are joined with nothing between them, so the space that ends a piece is
// part of the text. It is plain ASCII and is written to xCondUso as it stands.
const char* const kCondicaoUsoCCe =
    "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de "
    "1970 e pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que "
    "o "
    "erro nao esteja relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de "
    "calculo, aliquota, diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao "
    "de "
    "dados cadastrais que implique mudanca do remetente ou do destinatario; III - a data de emissao ou de "
    "saida.";

namespace {

// Both pointers refer to string literals, which last for the whole run, so the struct can be
// returned and copied by value. The short one is set in each entry of the table.
struct TDescricaoEvento {
    const char* curta;
    const char* longa;  // nullptr: the same as the short one
};

// The types with a description; every other has none.
std::optional<TDescricaoEvento> Descricao(TpcnTpEvento t) {
    using enum TpcnTpEvento;
    // The first text is the one GerarXML writes as descEvento, so editing it changes the request;
    // the second reaches only DescricaoTipoEvento. Types sharing a text are grouped under one
    // return.
    switch (t) {
        case teCCe:
            return TDescricaoEvento{"Carta de Correcao", "CARTA DE CORREÇÃO ELETRÔNICA"};
        case teCancelamento:
            return TDescricaoEvento{"Cancelamento", "CANCELAMENTO DE NF-e"};
        case teManifDestConfirmacao:
            return TDescricaoEvento{"Confirmacao da Operacao", "CONFIRMAÇÃO DA OPERAÇÃO"};
        case teManifDestCiencia:
            return TDescricaoEvento{"Ciencia da Operacao", "CIÊNCIA DA OPERAÇÃO"};
        case teManifDestDesconhecimento:
            return TDescricaoEvento{"Desconhecimento da Operacao", "DESCONHECIMENTO DA OPERAÇÃO"};
        case teManifDestOperNaoRealizada:
            return TDescricaoEvento{"Operacao nao Realizada", "OPERAÇÃO NÃO REALIZADA"};
        case teEncerramento:
            return TDescricaoEvento{"Encerramento", "ENCERRAMENTO"};
        case teEPEC:
            return TDescricaoEvento{"EPEC", "EPEC"};
        case teInclusaoCondutor:
            return TDescricaoEvento{"Inclusao Condutor", "INCLUSAO CONDUTOR"};
        case teMultiModal:
            return TDescricaoEvento{"Registro Multimodal", "REGISTRO MULTIMODAL"};
        case teRegistroPassagem:
            return TDescricaoEvento{"Registro de Passagem", "REGISTRO DE PASSAGEM"};
        case teRegistroPassagemBRId:
            return TDescricaoEvento{"Registro de Passagem BRId", "REGISTRO DE PASSAGEM BRId"};
        case teEPECNFe:
            return TDescricaoEvento{"EPEC", "EPEC"};
        case teRegistroCTe:
            return TDescricaoEvento{"CT-e Autorizado para NF-e", nullptr};
        case teRegistroPassagemNFeCancelado:
            return TDescricaoEvento{"Registro de Passagem para NF-e Cancelado", nullptr};
        case teRegistroPassagemNFeRFID:
            return TDescricaoEvento{"Registro de Passagem para NF-e RFID", nullptr};
        case teCTeCancelado:
            return TDescricaoEvento{"CT-e Cancelado", nullptr};
        case teMDFeCancelado:
            return TDescricaoEvento{"MDF-e Cancelado", nullptr};
        case teVistoriaSuframa:
            return TDescricaoEvento{"Vistoria SUFRAMA", nullptr};
        case tePedProrrog1:
        case tePedProrrog2:
            return TDescricaoEvento{"Pedido de Prorrogacao", nullptr};
        case teCanPedProrrog1:
        case teCanPedProrrog2:
            return TDescricaoEvento{"Cancelamento de Pedido de Prorrogacao", nullptr};
        case teEventoFiscoPP1:
        case teEventoFiscoPP2:
        case teEventoFiscoCPP1:
        case teEventoFiscoCPP2:
            return TDescricaoEvento{"Evento Fisco", nullptr};
        case teRegistroPassagemNFe:
            return TDescricaoEvento{"Registro de Passagem NF-e", "REGISTRO DE PASSAGEM NF-e"};
        case teConfInternalizacao:
            return TDescricaoEvento{"Confirmacao de Internalizacao da Mercadoria na SUFRAMA", nullptr};
        case teCTeAutorizado:
            return TDescricaoEvento{"CT-e Autorizado", nullptr};
        case teMDFeAutorizado:
        case teMDFeAutorizado2:
            return TDescricaoEvento{"MDF-e Autorizado", nullptr};
        case teMDFeCancelado2:
            return TDescricaoEvento{"MDF-e Cancelado", nullptr};
        // Covers the enumerators not listed above, teNaoMapeado among them; the two public methods
        // each turn this into their own fallback.
        default:
            return std::nullopt;
    }
}

}  // namespace

// Only a truly empty text is replaced: "" stores the fixed condition, while a single space is kept
// as given.
void TDetEvento::SetxCondUso(const std::string& AValue) {
    FxCondUso = AValue;
    if (FxCondUso.empty()) FxCondUso = kCondicaoUsoCCe;
}

int TInfEvento::cOrgao() const {
    // Zero stands for "not set", so it cannot be stored as a code of its own.
    if (FcOrgao != 0) return FcOrgao;
    const std::string uf = CopiarTexto(chNFe, 1, 2);
    // A key starting "3524" gives 35, while one starting "NFe35" yields "NF" and so 0. The length
    // and digit checks come before std::stoi, which would throw on text without a number.
    return uf.size() == 2 && ContemSoDigitos(uf) ? std::stoi(uf) : 0;
}

std::string TInfEvento::DescEvento() const {
    const auto d = Descricao(tpEvento);
    // An empty result still gets written by GerarXML as descEvento, with its minimum of 4
    // characters.
    return d ? d->curta : "";
}

// GerarXML uses this code twice, in the event identifier and in the event head, so both follow
// tpEvento.
std::string TInfEvento::TipoEvento() const { return TpEventoParaTexto(tpEvento); }

// Static, so a caller holding only a type needs no event to describe it.
std::string TInfEvento::DescricaoTipoEvento(TpcnTpEvento TipoEvento) {
    const auto d = Descricao(TipoEvento);
    if (!d) return "Não Definido";
    // For teRegistroCTe, which has no long text, this gives "CT-e Autorizado para NF-e".
    return d->longa ? d->longa : d->curta;
}

}  // namespace pdv
