// A TEF transaction's response: the base of every response class (the file
// form, the library and TCP clients' forms), with its instalments, bill
// payments and the card data of the fiscal document's payment group. The
// application reads it after a payment; text properties are UTF-8.
#pragma once

#include <string>
#include <vector>

#include "platform/collection.h"
#include "platform/data_hora.h"
#include "platform/fixed.h"
#include "tef/tefd_arquivo.h"
#include "tef/tefd_tipos.h"

namespace pdv {

struct TVIVaTEFDRespParcela {
    TDateTime VencimentoParcela;
    Currency ValorParcela;
    std::string NSUParcela;
};
using TVIVaTEFDRespParcelas = TCollection<TVIVaTEFDRespParcela>;

// One bill payment.
struct TVIVaTEFDRespCB {
    Currency Acrescimo;
    Currency Desconto;
    Currency ValorOriginal;
    Currency ValorPago;
    TDateTime DataPagamento;
    TDateTime DataVencimento;
    std::string Documento;
    std::string NSUCancelamento;
    std::string NSUTransacaoCB;
    int TipoDocumento = 0;
};
class TVIVaTEFDRespListaCB : public TCollection<TVIVaTEFDRespCB> {
  public:
    Currency TotalTitulos;
    Currency TotalTitulosNaoPago;
};

// Card data for the payment group of the NFC-e or CF-e.
struct TVIVaTEFDRespNFCeSAT {
    std::string CodCredenciadora;
    std::string Autorizacao;
    std::string Bandeira;
    std::string CNPJCredenciadora;
    std::string DonoCartao;
    std::string DataExpiracao;
    std::string UltimosQuatroDigitos;
    void Clear() { *this = TVIVaTEFDRespNFCeSAT(); }
};

class TVIVaTEFDResp {
  public:
    TVIVaTEFDResp() = default;
    virtual ~TVIVaTEFDResp() = default;
    TVIVaTEFDResp(const TVIVaTEFDResp&) = delete;
    TVIVaTEFDResp& operator=(const TVIVaTEFDResp&) = delete;

    TVIVaTEFDArquivo Conteudo;

    std::string Header;
    int ID = 0;
    std::string Trailer;
    std::string StatusTransacao;
    std::string Rede;
    std::string NSU;
    std::string Finalizacao;
    std::string CodigoAutorizacaoTransacao;
    int NumeroLoteTransacao = 0;
    std::string NomeAdministradora;
    std::string Instituicao;
    std::string CodigoBandeiraPadrao;
    std::string Bin;
    std::string DocumentoVinculado;
    int Moeda = 0;
    Currency ValorTotal;
    Currency ValorOriginal;
    Currency Saque;
    Currency Desconto;
    Currency TaxaServico;
    int TipoTransacao = 0;
    bool Debito = false;
    bool Credito = false;
    bool Digitado = false;
    TVIVaTEFDRespTipoOperacao TipoOperacao = TVIVaTEFDRespTipoOperacao::opOutras;
    int TipoParcelamento = 0;
    TVIVaTEFDRespParceladoPor ParceladoPor = TVIVaTEFDRespParceladoPor::parcNenhum;
    int QtdParcelas = 0;
    TVIVaTEFDRespParcelas Parcelas;
    TDateTime DataPreDatado;
    TDateTime DataVencimento;
    Currency ValorEntradaCDC;
    TDateTime DataEntradaCDC;
    TDateTime DataHoraTransacaoHost;
    TDateTime DataHoraTransacaoLocal;
    TDateTime DataHoraTransacaoComprovante;
    TDateTime DataHoraTransacaoCancelada;
    std::string NSUTransacaoCancelada;
    std::string CMC7;
    char TipoPessoa = ' ';
    std::string DocumentoPessoa;
    TDateTime DataCheque;
    std::string Banco, Agencia, AgenciaDC, Conta, ContaDC, Cheque, ChequeDC;
    std::string Autenticacao;
    std::string TextoEspecialOperador;
    std::string TextoEspecialCliente;
    int QtdLinhasComprovante = 0;
    std::vector<std::string> ImagemComprovante1aVia;  // customer copy
    std::vector<std::string> ImagemComprovante2aVia;  // establishment copy
    bool ViaClienteReduzida = false;
    std::string CodigoOperadoraCelular;
    std::string NomeOperadoraCelular;
    std::string NumeroRecargaCelular;
    Currency ValorRecargaCelular;
    std::string ModalidadePagto;
    std::string ModalidadePagtoDescrita;
    std::string ModalidadePagtoExtenso;
    std::string CodigoRedeAutorizada;
    TVIVaTEFDRespListaCB CorrespBancarios;
    TVIVaTEFDRespNFCeSAT NFCeSAT;
    int IdPagamento = 0;
    int IdRespostaFiscal = 0;
    std::string SerialPOS;
    std::string Estabelecimento;
    TVIVaTEFDTipo TipoGP = TVIVaTEFDTipo::gpNenhum;
    // The manager's response file still waiting for confirmation.
    std::string ArqRespPendente;

    // Setting these also records them under 899 in Conteudo.
    bool CNFEnviado() const { return FCNFEnviado; }
    void SetCNFEnviado(bool valor);  // 899-001 "S" or "N"
    const std::string& IndiceFPG_ECF() const { return FIndiceFPG_ECF; }
    void SetIndiceFPG_ECF(const std::string& valor);  // 899-002
    // 999: printed in a management report.
    int OrdemPagamento() const { return FOrdemPagamento; }
    void SetOrdemPagamento(int valor);  // 899-003
    // This response's backup file (trimmed).
    const std::string& ArqBackup() const { return FArqBackup; }
    void SetArqBackup(const std::string& valor);

    bool TransacaoAprovada() { return ObterTransacaoAprovada(); }

    // Empties the content, lists and images and resets the properties; keeps
    // TipoGP, DataVencimento, Instituicao and the four payment-modality texts.
    virtual void Clear();
    // Clear, load Conteudo from the file, ConteudoToProperty.
    void LeArquivo(const std::string& NomeArquivo);
    TVIVaInformacao& LeInformacao(int Identificacao, int Sequencia) {
        return Conteudo.LeInformacao(Identificacao, Sequencia);
    }
    // Copies the source's lines and reads them with this object's own
    // ViaClienteReduzida, then takes the source's ArqBackup, TipoGP and
    // ViaClienteReduzida.
    void Assign(const TVIVaTEFDResp& Source);

    virtual bool ObterTransacaoAprovada() { return true; }
    // Fills the properties from Conteudo; nothing in the base class.
    virtual void ConteudoToProperty() {}

  protected:
    bool FCNFEnviado = false;
    std::string FIndiceFPG_ECF;
    int FOrdemPagamento = 0;
    std::string FArqBackup;
};

}  // namespace pdv
