// A TEF request: each property setter stores its value and writes its field
// into the exchange file at once. Text properties are UTF-8; the file holds
// them in Windows-1252.
#pragma once

#include <string>

#include "platform/data_hora.h"
#include "platform/fixed.h"
#include "tef/tefd_arquivo.h"

namespace pdv {

class TVIVaTEFDReq {
  public:
    TVIVaTEFDArquivo Conteudo;

    const std::string& Header() const { return FHeader; }
    void SetHeader(const std::string& valor);  // 000-000
    int ID() const { return FID; }
    void SetID(int valor);  // 001-000; 0 removes the line
    // 002-000: only the digits of the text are kept.
    const std::string& DocumentoVinculado() const { return FDocumentoVinculado; }
    void SetDocumentoVinculado(const std::string& valor);
    const Currency& ValorTotal() const { return FValorTotal; }
    void SetValorTotal(const Currency& valor);  // 003-000
    int Moeda() const { return FMoeda; }
    void SetMoeda(int valor);  // 004-000, also when 0
    const std::string& CMC7() const { return FCMC7; }
    void SetCMC7(const std::string& valor);  // 005-000
    char TipoPessoa() const { return FTipoPessoa; }
    void SetTipoPessoa(char valor);  // 006-000
    const std::string& DocumentoPessoa() const { return FDocumentoPessoa; }
    void SetDocumentoPessoa(const std::string& valor);  // 007-000
    TDateTime DataCheque() const { return FDataCheque; }
    void SetDataCheque(TDateTime valor);  // 008-000
    const std::string& Rede() const { return FRede; }
    void SetRede(const std::string& valor);  // 010-000
    // 012-000, trimmed.
    const std::string& NSU() const { return FNSU; }
    void SetNSU(const std::string& valor);
    TDateTime DataHoraTransacaoComprovante() const { return FDataHoraTransacaoComprovante; }
    void SetDataHoraTransacaoComprovante(TDateTime valor);  // 022-000 date, 023-000 time
    const std::string& Finalizacao() const { return FFinalizacao; }
    void SetFinalizacao(const std::string& valor);  // 027-000
    // 033-000 to 039-000.
    const std::string& Banco() const { return FBanco; }
    void SetBanco(const std::string& valor);
    const std::string& Agencia() const { return FAgencia; }
    void SetAgencia(const std::string& valor);
    const std::string& AgenciaDC() const { return FAgenciaDC; }
    void SetAgenciaDC(const std::string& valor);
    const std::string& Conta() const { return FConta; }
    void SetConta(const std::string& valor);
    const std::string& ContaDC() const { return FContaDC; }
    void SetContaDC(const std::string& valor);
    const std::string& Cheque() const { return FCheque; }
    void SetCheque(const std::string& valor);
    const std::string& ChequeDC() const { return FChequeDC; }
    void SetChequeDC(const std::string& valor);

    // Any other field; the text is UTF-8 (empty removes the line).
    void GravaInformacao(int Identificacao, int Sequencia, const std::string& Informacao);
    // Any other field, the value already in the file's form.
    void GravaInformacao(int Identificacao, int Sequencia, const TVIVaInformacao& Informacao);

    // Empties the content and sets ID 0 and Header empty (the other
    // properties keep their values).
    void Clear();

  private:
    void GravarTexto(int Identificacao, const std::string& valor);

    TVIVaInformacao FInformacao;
    std::string FHeader;
    int FID = 0;
    std::string FDocumentoVinculado;
    Currency FValorTotal;
    int FMoeda = 0;
    std::string FCMC7;
    char FTipoPessoa = ' ';
    std::string FDocumentoPessoa;
    TDateTime FDataCheque;
    std::string FRede;
    std::string FNSU;
    TDateTime FDataHoraTransacaoComprovante;
    std::string FFinalizacao;
    std::string FBanco, FAgencia, FAgenciaDC, FConta, FContaDC, FCheque, FChequeDC;
};

}  // namespace pdv
