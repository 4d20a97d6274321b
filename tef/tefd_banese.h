// The client of the Banese card program: a one-line request file, a status
// file and a one-line answer file in the program's folders. Card sales are
// confirmed when their answer arrives; the administrative functions print
// the answer's receipt (reprint of the last one and two reports).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/fixed.h"
#include "tef/tefd_programa.h"
#include "tef/tefd_resp_clisitef.h"

namespace pdv {

class TVIVaTEFD;

// 1 reprints the last receipt, 2 and 3 run the program's reports; it
// enters as -1.
using TVIVaTEFDBaneseObtemInformacao = std::function<void(int& ItemSelecionado)>;

// The terminal driver's mapping without the discount, with the second copy
// filled from the first.
class TVIVaTEFDRespBanese : public TVIVaTEFDRespCliDTEF {
  public:
    TVIVaTEFDRespBanese() { TipoGP = TVIVaTEFDTipo::gpBanese; }
    void ConteudoToProperty() override;

  protected:
    bool LeLinha(int Identificacao, int Sequencia) const override;
};

class TVIVaTEFDBanese : public TVIVaTEFDClassPrograma {
  public:
    explicit TVIVaTEFDBanese(TVIVaTEFD& dono);

    // The last successful answers: of a sale or function 2, and of
    // function 3 (stored untrimmed).
    const std::string& ArqRespBkp() const { return FArqRespBkp; }
    void SetArqRespBkp(const std::string& v) { FArqRespBkp = NomeArquivoLocal(v); }
    const std::string& ArqRespMovBkp() const { return FArqRespMovBkp; }
    void SetArqRespMovBkp(const std::string& v) { FArqRespMovBkp = NomeArquivoLocal(v, false); }
    TVIVaTEFDBaneseObtemInformacao OnObtemInformacao;

    void AtivarGP() override;
    bool ADM() override;
    bool CRT(const Currency& Valor, const std::string& IndiceFPG_ECF,
             const std::string& DocumentoVinculado = "", int Moeda = 0) override;
    // Sends the confirmation request; its arguments are not used.
    void CNF(std::string Rede, std::string NSU, std::string Finalizacao,
             std::string DocumentoVinculado = "") override;

    // The receipt lines of an answer line: 40 characters each from the 25th.
    static std::vector<std::string> LinhasComprovante(const std::string& resposta);

  protected:
    std::unique_ptr<TVIVaTEFDResp> NovaResposta() const override {
        return std::make_unique<TVIVaTEFDRespBanese>();
    }

  private:
    enum class TPedido { Venda, Funcao2, Funcao3 };
    bool ExecutarOperacaoBanese(const std::string& Operacao, const Currency& Valor);
    bool EnviarRequisicaoBanese(TPedido pedido, const Currency& Valor);
    bool AguardarRespostaBanese(TPedido pedido);
    void ImprimirComprovanteBanese(const std::vector<std::string>& Linhas);
    static std::string PrimeiraLinha(const std::string& arquivo);

    std::string FArqRespBkp, FArqRespMovBkp;
};

}  // namespace pdv
