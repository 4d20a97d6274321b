/*
 * Builds a request as numbered fields in Conteudo, with a property beside each of the common ones.
 * Texts go through GravarTexto, which converts them and writes them with sequence 0. Numbers,
 * amounts, dates and times are mostly formatted by FInformacao, a single scratch value that each
 * use overwrites, so it has to be written out before it is set again. The setters do not depend on
 * one another and need no particular order.
 */
#include "tef/tefd_req.h"

#include "platform/texto.h"

namespace pdv {

void TVIVaTEFDReq::GravarTexto(int Identificacao, const std::string& valor) {
    Conteudo.GravaInformacao(Identificacao, 0, Utf8ParaWin1252(valor));
}

void TVIVaTEFDReq::SetHeader(const std::string& valor) {
    FHeader = valor;
    GravarTexto(0, valor);
}

void TVIVaTEFDReq::SetID(int valor) {
    FID = valor;
    FInformacao.SetAsInteger(valor);
    Conteudo.GravaInformacao(1, 0, FInformacao);
}

void TVIVaTEFDReq::SetDocumentoVinculado(const std::string& valor) {
    // "12-34/A" is kept as "1234"; a text without digits becomes empty, which removes the line.
    FDocumentoVinculado = ExtrairDigitos(valor);
    GravarTexto(2, FDocumentoVinculado);
}

void TVIVaTEFDReq::SetValorTotal(const Currency& valor) {
    FValorTotal = valor;
    FInformacao.SetAsValor(valor);
    Conteudo.GravaInformacao(3, 0, FInformacao);
}

void TVIVaTEFDReq::SetMoeda(int valor) {
    FMoeda = valor;
    // Written as plain text instead of through FInformacao, so 0 goes out as "0" where an ID of 0
    // drops its line.
    Conteudo.GravaInformacao(4, 0, std::to_string(valor));
}

void TVIVaTEFDReq::SetCMC7(const std::string& valor) {
    FCMC7 = valor;
    GravarTexto(5, valor);
}

void TVIVaTEFDReq::SetTipoPessoa(char valor) {
    FTipoPessoa = valor;
    GravarTexto(6, std::string(1, valor));
}

void TVIVaTEFDReq::SetDocumentoPessoa(const std::string& valor) {
    FDocumentoPessoa = valor;
    GravarTexto(7, valor);
}

void TVIVaTEFDReq::SetDataCheque(TDateTime valor) {
    FDataCheque = valor;
    FInformacao.SetAsDate(valor);
    Conteudo.GravaInformacao(8, 0, FInformacao);
}

void TVIVaTEFDReq::SetRede(const std::string& valor) {
    FRede = valor;
    GravarTexto(10, valor);
}

void TVIVaTEFDReq::SetNSU(const std::string& valor) {
    // The trimmed value is also the one written, so property and file agree.
    FNSU = Trim(valor);
    GravarTexto(12, FNSU);
}

void TVIVaTEFDReq::SetDataHoraTransacaoComprovante(TDateTime valor) {
    FDataHoraTransacaoComprovante = valor;
    // One moment fills two fields: 5 March 14:30 gives 5 March to field 022 and 14:30 to field
    // 023. The date is written before FInformacao is reused for the time.
    FInformacao.SetAsDate(DateOf(valor));
    Conteudo.GravaInformacao(22, 0, FInformacao);
    FInformacao.SetAsTime(TimeOf(valor));
    Conteudo.GravaInformacao(23, 0, FInformacao);
}

void TVIVaTEFDReq::SetFinalizacao(const std::string& valor) {
    FFinalizacao = valor;
    GravarTexto(27, valor);
}

void TVIVaTEFDReq::SetBanco(const std::string& valor) {
    FBanco = valor;
    GravarTexto(33, valor);
}
void TVIVaTEFDReq::SetAgencia(const std::string& valor) {
    FAgencia = valor;
    GravarTexto(34, valor);
}
void TVIVaTEFDReq::SetAgenciaDC(const std::string& valor) {
    FAgenciaDC = valor;
    GravarTexto(35, valor);
}
void TVIVaTEFDReq::SetConta(const std::string& valor) {
    FConta = valor;
    GravarTexto(36, valor);
}
void TVIVaTEFDReq::SetContaDC(const std::string& valor) {
    FContaDC = valor;
    GravarTexto(37, valor);
}
void TVIVaTEFDReq::SetCheque(const std::string& valor) {
    FCheque = valor;
    GravarTexto(38, valor);
}
void TVIVaTEFDReq::SetChequeDC(const std::string& valor) {
    FChequeDC = valor;
    GravarTexto(39, valor);
}

void TVIVaTEFDReq::GravaInformacao(int Identificacao, int Sequencia, const std::string& Informacao) {
    // Changes the file only. Writing field 10 this way, for example, leaves Rede() at its old
    // value.
    Conteudo.GravaInformacao(Identificacao, Sequencia, Utf8ParaWin1252(Informacao));
}

void TVIVaTEFDReq::GravaInformacao(int Identificacao, int Sequencia, const TVIVaInformacao& Informacao) {
    // No conversion here: the value is already in the file's code, and converting it again could
    // spoil accented characters.
    Conteudo.GravaInformacao(Identificacao, Sequencia, Informacao);
}

void TVIVaTEFDReq::Clear() {
    // Getters such as Rede() can afterwards return values that are no longer in the content, so a
    // reused request needs its fields set again.
    Conteudo.Clear();
    FID = 0;
    FHeader.clear();
}

}  // namespace pdv
