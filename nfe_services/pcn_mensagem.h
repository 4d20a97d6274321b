// What the tax authority's request writers and answer readers share: the
// request's root element, and the field reads of the answers (each from the
// reader's current group, as the answers' layouts place them).
#pragma once

#include <optional>
#include <string>

#include "fiscal_core/pcn_conversao.h"
#include "fiscal_core/pcn_gerador.h"
#include "fiscal_core/pcn_leitor.h"
#include "platform/data_hora.h"

namespace pdv::mensagem {

// Clears the writer's text and opens `Raiz` with the national NF-e
// namespace and the service version, in that order.
void AbrirRaiz(TGerador& Gerador, const std::string& Raiz, const std::string& Versao);

// tcStr: entities decoded, trimmed.
std::string Texto(TLeitor& Leitor, const std::string& Tag);
// tcInt: the digits of the text, 0 when there are none.
int Inteiro(TLeitor& Leitor, const std::string& Tag);
// tpAmb: production unless the code is "2" (an absent or unknown code too).
TpcnTipoAmbiente Ambiente(TLeitor& Leitor);
// The first versao attribute of the current group.
std::string Versao(TLeitor& Leitor);
// tcDatHor: the wall time written and the UTC offset written with it;
// 0 and none when absent. A malformed date-time raises EConvertError.
void DataHora(TLeitor& Leitor, const std::string& Tag, TDateTime& Valor, std::optional<int>& OffsetMinutos);
// The fields every answer opens with, from its root group: versao (the
// root's own attribute), tpAmb, verAplic, cStat, xMotivo and cUF.
template <class R>
void LerCabecalho(TLeitor& Leitor, R& Resposta) {
    Resposta.versao = Versao(Leitor);
    Resposta.tpAmb = Ambiente(Leitor);
    Resposta.verAplic = Texto(Leitor, "verAplic");
    Resposta.cStat = Inteiro(Leitor, "cStat");
    Resposta.xMotivo = Texto(Leitor, "xMotivo");
    Resposta.cUF = Inteiro(Leitor, "cUF");
}
// The fields of the infProt group (the current group) into a protocol
// holder with the layout's field names: the answer's protocol items and the
// document's TProcNFe.
template <class P>
void LerInfProt(TLeitor& Leitor, P& Protocolo) {
    Protocolo.tpAmb = Ambiente(Leitor);
    Protocolo.verAplic = Texto(Leitor, "verAplic");
    Protocolo.chNFe = Texto(Leitor, "chNFe");
    DataHora(Leitor, "dhRecbto", Protocolo.dhRecbto, Protocolo.dhRecbtoOffsetMinutos);
    Protocolo.nProt = Texto(Leitor, "nProt");
    Protocolo.digVal = Texto(Leitor, "digVal");
    Protocolo.cStat = Inteiro(Leitor, "cStat");
    Protocolo.xMotivo = Texto(Leitor, "xMotivo");
}

// An enumerated field through its converter (ok flag, text); `padrao` when
// the text is no value of it.
template <class E, class F>
E Enumerado(TLeitor& Leitor, const std::string& Tag, F Converter, E padrao) {
    bool ok = false;
    const E e = Converter(ok, Texto(Leitor, Tag));
    return ok ? e : padrao;
}

// Whether the answer's status is one of the voided-document codes (101, 151, 155).
bool StatusCancelada(int cStat);

}  // namespace pdv::mensagem
