// Checking and display formatting of Brazilian document numbers (CPF, CNPJ,
// state registration, CEP, GTIN ...), with the free functions that the
// registers, the payment wizard and the fiscal writers call.
#pragma once

#include <functional>
#include <string>

namespace pdv {

enum class TVIVaValTipoDocto {
    docCPF,
    docCNPJ,
    docUF,
    docInscEst,
    docNumCheque,
    docPIS,
    docCEP,
    docCartaoCredito,
    docSuframa,
    docGTIN,
    docRenavam,
    docEmail,
    docCNH,
    docPrefixoGTIN
};

enum class TVIVaCalcDigFormula { frModulo11, frModulo10PIS, frModulo10 };

using TVIVaValidadorMsg = std::function<void(const std::string& Mensagem)>;

// Weighted check-digit arithmetic: weights run from the rightmost character
// from MultiplicadorInicial towards MultiplicadorFinal and start again.
class TVIVaCalcDigito {
  public:
    std::string Documento;
    int MultiplicadorInicial = 2;
    int MultiplicadorFinal = 9;
    int MultiplicadorAtual = 0;  // starting weight, used only inside the weight range
    TVIVaCalcDigFormula FormulaDigito = TVIVaCalcDigFormula::frModulo11;

    int DigitoFinal() const { return digitoFinal_; }
    int ModuloFinal() const { return moduloFinal_; }
    int SomaDigitos() const { return somaDigitos_; }

    void Calcular();
    // Weights 2 to 9, no starting weight, modulo 11.
    void CalculoPadrao();

  private:
    int digitoFinal_ = 0;
    int moduloFinal_ = 0;
    int somaDigitos_ = 0;
};

class TVIVaValidador {
  public:
    TVIVaValidador() = default;

    static std::string AboutVIVa() { return "VIVa Validador"; }

    TVIVaValTipoDocto TipoDocto = TVIVaValTipoDocto::docCPF;
    std::string Complemento;  // the UF for docInscEst and (optionally) docCEP
    bool ExibeDigitoCorreto = false;
    std::string IgnorarChar = "./-";
    bool AjustarTamanho = false;
    bool PermiteVazio = false;
    bool RaiseExcept = false;
    TVIVaValidadorMsg OnMsgErro;

    const std::string& Documento() const { return documento_; }
    // A different text resets the message to "Função Validar não foi chamada".
    void SetDocumento(const std::string& valor);

    // The document without IgnorarChar, upper-cased and trimmed (e-mail: trimmed).
    const std::string& DoctoValidado() const { return doctoValidado_; }
    const std::string& MsgErro() const { return msgErro_; }
    const std::string& DigitoCalculado() const { return digitoCalculado_; }
    TVIVaCalcDigito& Modulo() { return modulo_; }

    // False with MsgErro set (or a std::runtime_error with RaiseExcept).
    bool Validar();
    // The display form of DoctoValidado by TipoDocto.
    std::string Formatar() const;

  private:
    std::string Limpar() const;
    void AjustarPara(std::size_t tamanho);
    void ValidarCPF();
    void ValidarCNPJ();
    void ValidarUF();
    void ValidarInscEst();
    void ValidarCheque();
    void ValidarPIS();
    void ValidarCEP();
    void ValidarCartao();
    void ValidarSuframa();
    void ValidarGTIN();
    void ValidarPrefixoGTIN();
    void ValidarRenavam();
    void ValidarEmail();
    void ValidarCNH();
    int DigitoPadrao(const std::string& digitos, TVIVaCalcDigFormula formula);
    void Falhar(const std::string& msg, const std::string& sufixoDigito = {});

    std::string documento_;
    std::string doctoValidado_;
    std::string msgErro_;
    std::string digitoCalculado_;
    TVIVaCalcDigito modulo_;
};

// Each Checar function runs a fresh validator (no padding, no empty document,
// no exception) and returns "" for a valid document, else the message.
std::string ChecarDocumento(TVIVaValTipoDocto tipo, const std::string& documento,
                            const std::string& complemento = {});
std::string ChecarCPF(const std::string& documento);
std::string ChecarCNPJ(const std::string& documento);
std::string ChecarInscricaoEstadual(const std::string& documento, const std::string& uf);
std::string ChecarGTIN(const std::string& documento);
std::string ChecarPrefixoGTIN(const std::string& documento);
// More than 11 digits: the CNPJ rule, else the CPF rule.
std::string ChecarCNPJouCPF(const std::string& documento);

std::string CalcularDigitoMod11(const std::string& digitos, int multiplicadorInicial = 2,
                                int multiplicadorFinal = 9);
// The GS1 check digit of the digits without it (padded to 13).
std::string CalcularDigitoGTIN(const std::string& digitos);

std::string FormatarCPFTexto(const std::string& texto);
std::string FormatarCNPJTexto(const std::string& texto);
std::string FormatarCNPJouCPFTexto(const std::string& texto);
std::string FormatarChequeTexto(const std::string& texto);
std::string FormatarPISTexto(const std::string& texto);
std::string FormatarCEPDigitos(const std::string& texto);
std::string FormatarCEPTexto(long long cep);
std::string FormatarSUFRAMATexto(const std::string& texto);
std::string FormatarIETexto(const std::string& ie, const std::string& uf);
std::string FormatarTelefone(const std::string& telefone, const std::string& dddPadrao = {});
// The mask read from the right: each "*" takes the next character of the
// trimmed text from its right end, or "0" once the text is used up.
std::string PreencherMascara(const std::string& texto, const std::string& mascara);

}  // namespace pdv
