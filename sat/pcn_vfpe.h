// The messages of the MF-e payment validator (VFP-e): the four requests the
// POS application sends through the Integrador and the four answers it reads
// back. Requests write their command XML; answers parse the raw answer text
// when it is set.
#pragma once

#include <string>
#include <string_view>

#include "platform/fixed.h"
#include "sat/integrador_resposta.h"

namespace pdv {

// The validator's test key: with it ValorTotalVenda is written in the form
// the homologation validator expects. Only compared, never sent as ours.
inline constexpr std::string_view kChaveTesteValidador = "7A4B1E60-5D0F-4E27-8B39-A06C2F1E9B84";

class TEnviarPagamento {
  public:
    TEnviarPagamento() { Clear(); }

    int Identificador = 0;
    std::string ChaveAcessoValidador;
    std::string ChaveRequisicao;
    std::string Estabelecimento;
    std::string SerialPOS;
    std::string CNPJ;
    Currency IcmsBase;
    Currency ValorTotalVenda;
    bool HabilitarMultiplosPagamentos = false;
    bool HabilitarControleAntiFraude = false;
    std::string CodigoMoeda;
    bool EmitirCupomNFCE = false;
    std::string OrigemPagamento;

    // Identificador through ValorTotalVenda; the last five fields stay.
    void Clear();
    // The request's command XML in Windows-1252.
    std::string GetAsXMLString() const;
    // Reads the flat element list (not the command envelope); EConvertError
    // when "identificador" is no integer.
    void SetAsXMLString(const std::string& xml);
};

class TStatusPagamento {
  public:
    TStatusPagamento() { Clear(); }

    int Identificador = 0;
    std::string ChaveAcessoValidador;
    std::string CodigoAutorizacao;
    std::string Bin;
    std::string DonoCartao;
    std::string DataExpiracao;
    std::string InstituicaoFinanceira;
    int Parcelas = 0;
    std::string CodigoPagamento;
    Currency ValorPagamento;
    int IDFila = 0;
    std::string Tipo;
    int UltimosQuatroDigitos = 0;

    void Clear();
    std::string GetAsXMLString() const;
};

class TVerificarStatusValidador {
  public:
    TVerificarStatusValidador() { Clear(); }

    int Identificador = 0;
    std::string ChaveAcessoValidador;
    int IDFila = 0;
    std::string CNPJ;

    void Clear();
    std::string GetAsXMLString() const;
};

class TRespostaFiscal {
  public:
    TRespostaFiscal() { Clear(); }

    int Identificador = 0;
    std::string ChaveAcessoValidador;
    int IDFila = 0;
    std::string ChaveAcesso;
    std::string Nsu;
    std::string NumerodeAprovacao;
    std::string Bandeira;
    std::string Adquirente;
    std::string CNPJ;
    std::string ImpressaoFiscal;
    std::string NumeroDocumento;

    void Clear();
    std::string GetAsXMLString() const;
};

// The answers keep the raw text in XML; setting it parses it. Clear empties
// everything but XML.
class TRespostaVFPe {
  public:
    TIntegradorResposta IntegradorResposta;
    const std::string& XML() const { return FXML; }

  protected:
    std::string FXML;
};

class TRespostaPagamento : public TRespostaVFPe {
  public:
    TRespostaPagamento() { Clear(); }

    int IDPagamento = 0;
    std::string Mensagem;
    std::string StatusPagamento;
    std::string Retorno;

    void SetXML(const std::string& AValue);
    void Clear();
};

class TRespostaStatusPagamento : public TRespostaVFPe {
  public:
    TRespostaStatusPagamento() { Clear(); }

    std::string Retorno;

    void SetXML(const std::string& AValue);
    void Clear();
};

class TRespostaVerificarStatusValidador : public TRespostaVFPe {
  public:
    TRespostaVerificarStatusValidador() { Clear(); }

    std::string CodigoAutorizacao;
    std::string Bin;
    std::string DonoCartao;
    std::string DataExpiracao;
    std::string InstituicaoFinanceira;
    int Parcelas = 0;
    int UltimosQuatroDigitos = 0;
    std::string CodigoPagamento;
    Currency ValorPagamento;
    int IDFila = 0;
    std::string Tipo;
    std::string Retorno;

    void SetXML(const std::string& AValue);
    void Clear();
};

class TRetornoRespostaFiscal : public TRespostaVFPe {
  public:
    TRetornoRespostaFiscal() { Clear(); }

    std::string IdRespostaFiscal;

    void SetXML(const std::string& AValue);
    void Clear();
};

}  // namespace pdv
