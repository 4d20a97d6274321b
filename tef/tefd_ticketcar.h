// The client of the TicketCar program: a request in the "NNN-SSS = value"
// form (500-000 names the operation), the program started for every
// request, its status file and its answer file, whose receipt lines are
// printed (administrative function) or become the sale's response. The sale
// carries the sold item's data the application supplies.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fixed.h"
#include "tef/tefd_banese.h"
#include "tef/tefd_programa.h"

namespace pdv {

class TVIVaTEFD;

// Every argument enters as 0 or empty; the application fills them for the
// item being paid.
using TVIVaTEFDTicketCarObtemDadosVenda =
    std::function<void(int& NumGNF, int& NumCOO, int& NumCNF, int& CodProduto, int& IndProdServ, int& IndISS,
                       int& PosTotalizador, std::string& CodTCS, std::string& DescricaoProduto,
                       double& QuantProduto, double& VlrDesconto, double& VlrUnitario)>;
// The list enters empty; its lines are the price update's request.
using TVIVaTEFDTicketCarObtemListaProdutos = std::function<void(std::vector<std::string>& ListaProdutos)>;

// The Banese mapping without instalments, pre-dated date or operator text.
class TVIVaTEFDRespTicketCar : public TVIVaTEFDRespBanese {
  public:
    TVIVaTEFDRespTicketCar() { TipoGP = TVIVaTEFDTipo::gpTicketCar; }

  protected:
    bool LeLinha(int Identificacao, int Sequencia) const override;
};

class TVIVaTEFDTicketCar : public TVIVaTEFDClassPrograma {
  public:
    explicit TVIVaTEFDTicketCar(TVIVaTEFD& dono);

    // The program, started for every request (the base's stays empty).
    const std::string& GPExeName() const { return FPrograma; }
    void SetGPExeName(const std::string& v) { FPrograma = NomeArquivoLocal(v, false); }
    int NumLoja = 0;
    int NumCaixa = 0;
    // The administrative function sends the application's price list, and
    // the program starts with "/A".
    bool AtualizaPrecos = false;
    TVIVaTEFDTicketCarObtemDadosVenda OnObtemDadosVenda;
    TVIVaTEFDTicketCarObtemListaProdutos OnObtemListaProdutos;

    void AtivarGP() override;
    bool ADM() override;
    bool CRT(const Currency& Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", int Moeda = 0) override;
    // The program confirms nothing: does nothing.
    void CNF(std::string, std::string, std::string, std::string = "") override {}

  protected:
    std::unique_ptr<TVIVaTEFDResp> NovaResposta() const override {
        return std::make_unique<TVIVaTEFDRespTicketCar>();
    }

  private:
    void ExecutarOperacaoTicketCar(const std::string& Operacao, const Currency& Valor);
    bool EnviarRequisicaoTicketCar(const std::string& Operacao, const Currency& Valor);
    bool AguardarRespostaTicketCar();

    std::string FPrograma;
    TVIVaTEFDArquivo fConteudoRet;
    TVIVaTEFDArquivo fConteudoResp;
};

}  // namespace pdv
