// The client of the Banese card program: a one-line request file, a status
// file and a one-line answer file in the program's folders. Card sales are
// confirmed when their answer arrives; the administrative functions print
// the answer's receipt (reprint of the last one and two reports).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/fixed.h"
#include "tef/tefd_class.h"
#include "tef/tefd_resp_clisitef.h"

namespace pdv {

class TVIVaTEFD;

// 1 reprints the last receipt, 2 and 3 run the program's reports; it
// enters as -1.
using TVIVaTEFDBaneseObtemInformacao = std::function<void(int& ItemSelecionado)>;

// The terminal driver's mapping, with the second copy filled from the first.
class TVIVaTEFDRespBanese : public TVIVaTEFDRespCliDTEF {
public:
    TVIVaTEFDRespBanese() { TipoGP = TVIVaTEFDTipo::gpBanese; }
    void ConteudoToProperty() override;
};

class TVIVaTEFDBanese : public TVIVaTEFDClass {
public:
    explicit TVIVaTEFDBanese(TVIVaTEFD& dono);

    using TVIVaTEFDClass::CNC;
    using TVIVaTEFDClass::CNF;
    using TVIVaTEFDClass::NCN;

    // The program's files (the base's stay empty); the setters trim, but
    // ArqRespMovBkp's, and take Windows names as the paths here.
    const std::string& ArqTemp() const { return FArqTemp; }
    void SetArqTemp(const std::string& v);
    const std::string& ArqReq() const { return FArqReq; }
    void SetArqReq(const std::string& v);
    const std::string& ArqSTS() const { return FArqSTS; }
    void SetArqSTS(const std::string& v);
    const std::string& ArqResp() const { return FArqResp; }
    void SetArqResp(const std::string& v);
    const std::string& ArqRespBkp() const { return FArqRespBkp; }
    void SetArqRespBkp(const std::string& v);
    const std::string& ArqRespMovBkp() const { return FArqRespMovBkp; }
    void SetArqRespMovBkp(const std::string& v);
    TVIVaTEFDBaneseObtemInformacao OnObtemInformacao;

    void AtivarGP() override;
    void VerificaAtivo() override {}
    bool ADM() override;
    bool CRT(const Currency& Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
             int Moeda = 0) override;
    bool CHQ(const Currency& Valor, const std::string& IndiceFPG_ECF, const std::string& DocumentoVinculado = "",
             const std::string& CMC7 = "", char TipoPessoa = ' ', const std::string& DocumentoPessoa = "",
             TDateTime DataCheque = TDateTime(), const std::string& Banco = "", const std::string& Agencia = "",
             const std::string& AgenciaDC = "", const std::string& Conta = "", const std::string& ContaDC = "",
             const std::string& Cheque = "", const std::string& ChequeDC = "",
             const std::string& Compensacao = "") override;
    // The program confirmed the sale already: cancelling and undoing are
    // left to the operator, who is told so. CNC returns false.
    bool CNC(std::string Rede, std::string NSU, TDateTime DataHoraTransacao, Currency Valor) override;
    void CNF(std::string Rede, std::string NSU, std::string Finalizacao, std::string DocumentoVinculado = "") override;
    void NCN(std::string Rede, std::string NSU, std::string Finalizacao, Currency Valor = Currency(),
             std::string DocumentoVinculado = "") override;
    bool ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor) override;
    void ConfirmarEReimprimirTransacoesPendentes();

    // The receipt lines of an answer line: 40 characters each from the 25th.
    static std::vector<std::string> LinhasComprovante(const std::string& resposta);

private:
    enum class TPedido { Venda, Funcao2, Funcao3 };
    bool ExecutarOperacaoBanese(const std::string& Operacao, const Currency& Valor);
    bool EnviarRequisicaoBanese(TPedido pedido, const Currency& Valor);
    bool AguardarRespostaBanese(TPedido pedido);
    void ImprimirComprovanteBanese(const std::vector<std::string>& Linhas);
    static std::string PrimeiraLinha(const std::string& arquivo);

    std::string FArqTemp, FArqReq, FArqSTS, FArqResp, FArqRespBkp, FArqRespMovBkp;
};

}  // namespace pdv
