// The client of the interactive card library: it starts a numbered function
// in the library and carries out the library's commands (texts for the
// operator and the customer, questions, menus, fields, data items of the
// result) through the application's events until the final result. The
// data items become the response; an approved transaction is confirmed or
// undone later with one more library call per document.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/data_hora.h"
#include "platform/fixed.h"
#include "tef/tefd_biblioteca.h"
#include "tef/tefd_resp_clisitef.h"

namespace pdv {

class TVIVaTEFD;

PDV_ENUMERADO(TVIVaTEFDCliSiTefOperacaoCampo, tcString, tcDouble, tcCMC7, tcBarCode);

// Opcoes: one option per line ("code:description"); ItemSelecionado starts
// -1 (none); VoltarMenu goes back one step.
using TVIVaTEFDCliSiTefExibeMenu =
    std::function<void(const std::string& Titulo, const std::vector<std::string>& Opcoes,
                       int& ItemSelecionado, bool& VoltarMenu)>;
// Resposta starts with the prepared answer; Digitado false abandons.
using TVIVaTEFDCliSiTefObtemCampo = std::function<void(
    const std::string& Titulo, int TamanhoMinimo, int TamanhoMaximo, int TipoCampo,
    TVIVaTEFDCliSiTefOperacaoCampo Operacao, std::string& Resposta, bool& Digitado, bool& VoltarMenu)>;

class TVIVaTEFDCliSiTef : public TVIVaTEFDClassBiblioteca {
  public:
    explicit TVIVaTEFDCliSiTef(TVIVaTEFD& dono);
    ~TVIVaTEFDCliSiTef() override;

    using TVIVaTEFDClass::CNC;
    using TVIVaTEFDClass::CNF;
    using TVIVaTEFDClass::NCN;

    std::string EnderecoIP;
    std::string CodigoLoja;
    std::string NumeroTerminal;
    std::string Operador;
    // Above 0: written into ParametrosAdicionais as "PortaPinPad=" + number.
    int PortaPinPad = 0;
    // name=value lines of the configuration call.
    std::vector<std::string> ParametrosAdicionais;
    std::string Restricoes;
    // Empty reads as the current time "hhnnss".
    std::string DocumentoFiscal() const;
    void SetDocumentoFiscal(const std::string& valor) { FDocumentoFiscal = valor; }
    // 0 reads as the current moment.
    TDateTime DataHoraFiscal() const;
    void SetDataHoraFiscal(TDateTime valor) { FDataHoraFiscal = valor; }
    int OperacaoATV = 111;
    int OperacaoADM = 110;
    int OperacaoCRT = 0;
    int OperacaoCHQ = 1;
    int OperacaoCNC = 200;
    int OperacaoPRE = 115;
    int OperacaoReImpressao = 112;
    TVIVaTEFDCliSiTefExibeMenu OnExibeMenu;
    TVIVaTEFDCliSiTefObtemCampo OnObtemCampo;
    // Shows a text for a final result other than 0.
    bool ExibirErroRetorno = false;
    // The library's texts are UTF-8 (characters Windows-1252 lacks become
    // "?"); otherwise they are Windows-1252.
    bool UsaUTF8 = false;

    // Prepared answers, "kind=answer" per line.
    std::vector<std::string>& Respostas() { return FRespostas; }
    // The prepared answer of a kind (empty when none); an empty answer
    // removes the kind.
    std::string Resposta(int TipoCampo) const;
    void DefinirResposta(int TipoCampo, const std::string& valor);

    void DefinirNumVias(int Value) override;
    void Inicializar() override;
    void DesInicializar() override;
    void AtivarGP() override;
    void VerificaAtivo() override {}

    void ATV() override;
    bool ADM() override;
    bool CRT(const Currency& Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", int Moeda = 0) override;
    bool CHQ(const Currency& Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", const std::string& CMC7 = "", char TipoPessoa = ' ',
             const std::string& DocumentoPessoa = "", TDateTime DataCheque = TDateTime(),
             const std::string& Banco = "", const std::string& Agencia = "",
             const std::string& AgenciaDC = "", const std::string& Conta = "",
             const std::string& ContaDC = "", const std::string& Cheque = "",
             const std::string& ChequeDC = "", const std::string& Compensacao = "") override;
    void CNF(std::string Rede, std::string NSU, std::string Finalizacao,
             std::string DocumentoVinculado = "") override;
    void NCN(std::string Rede, std::string NSU, std::string Finalizacao, Currency Valor = Currency(),
             std::string DocumentoVinculado = "") override;
    bool CNC(std::string Rede, std::string NSU, TDateTime DataHoraTransacao, Currency Valor) override;
    bool PRE(const Currency& Valor, const std::string& DocumentoVinculado = "", int Moeda = 0) override;

    // Confirms or undoes the library transaction of a document, once per
    // function.
    void FinalizarTransacao(bool Confirma, const std::string& DocumentoVinculado);

    // Direct library calls; "CliSiTEF não inicializado" while not loaded.
    int DefineMensagemPermanentePinPad(const std::string& Mensagem);
    int ObtemQuantidadeTransacoesPendentes(TDateTime Data, const std::string& CupomFiscal);
    int ValidaCampoCodigoEmBarras(const std::string& Dados, int16_t& Tipo);
    bool VerificaPresencaPinPad();
    int EnviaRecebeSiTefDireto(int16_t RedeDestino, int16_t FuncaoSiTef, int16_t OffsetCartao,
                               const std::string& DadosTx, std::string& DadosRx, int16_t& CodigoResposta,
                               int16_t TempoEsperaRx, const std::string& CuponFiscal, bool Confirmar);

    std::string CopiarResposta() override;
    void ProcessarResposta() override;
    bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor) override;
    void ExigirRequisicaoIniciada() override;

  private:
    using TConfigura = int32_t (*)(const char*, const char*, const char*, int32_t, const char*);
    using TIniciaFuncao = int32_t (*)(int32_t, const char*, const char*, const char*, const char*,
                                      const char*, const char*);
    using TContinuaFuncao = int32_t (*)(int16_t*, int32_t*, int16_t*, int16_t*, char*, int32_t, int32_t);
    using TFinalizaTransacao = int32_t (*)(int16_t, const char*, const char*, const char*);
    using TMensagemPinPad = int32_t (*)(const char*);
    using TQuantidadePendentes = int32_t (*)(const char*, const char*);
    using TValidaCodigoBarras = int32_t (*)(const char*, int16_t*);
    using TEnviaRecebe = int32_t (*)(int16_t, int16_t, int16_t, const char*, int32_t, char*, int32_t,
                                     int16_t*, int16_t, const char*, const char*, const char*, const char*,
                                     int32_t);
    using TPresencaPinPad = int32_t (*)();

    void CarregarFuncoesDLL();
    void DescarregarDLL();
    bool TratamentoSubtotal() const;
    int IniciarFuncao(int Funcao, const std::string& Operacao, const Currency& Valor, std::string Documento,
                      std::string Restricoes);
    int ContinuarFuncao();
    // IniciarFuncao, then the dialogue while it continues.
    int Executar(int Funcao, const std::string& Operacao, const Currency& Valor, const std::string& Documento,
                 const std::string& Restricoes);
    void TratarErro(int Retorno);
    TVIVaTEFDRespCliSiTef& RespCliSiTef();
    // The library's text in UTF-8, and an answer in the library's code.
    std::string DaBiblioteca(const std::string& texto) const;
    std::string ParaBiblioteca(const std::string& texto) const;
    void ExigirCarregada(const void* funcao) const;

    TConfigura xConfiguraIntSiTefInterativoEx = nullptr;
    TIniciaFuncao xIniciaFuncaoSiTefInterativo = nullptr;
    TContinuaFuncao xContinuaFuncaoSiTefInterativo = nullptr;
    TFinalizaTransacao xFinalizaTransacaoSiTefInterativo = nullptr;
    TMensagemPinPad xEscreveMensagemPermanentePinPad = nullptr;
    TQuantidadePendentes xObtemQuantidadeTransacoesPendentes = nullptr;
    TValidaCodigoBarras xValidaCampoCodigoEmBarras = nullptr;
    TEnviaRecebe xEnviaRecebeSiTefDireto = nullptr;
    TPresencaPinPad xVerificaPresencaPinPad = nullptr;

    std::vector<std::string> FRespostas;
    std::string FDocumentoFiscal;
    TDateTime FDataHoraFiscal;
    bool fIniciouRequisicao = false;
    bool fReimpressao = false;
    bool fCancelamento = false;
    std::string fArqBackUp;
};

}  // namespace pdv
