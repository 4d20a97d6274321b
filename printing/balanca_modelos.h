// The scale protocols: one model class per scale family, each replacing the
// generic model's request, weighing, read or interpretation where its scale
// differs. TVIVaBAL creates the one its `Modelo` names.
#pragma once

#include <string>

#include "printing/balanca.h"

namespace pdv {

// Frames cut at ETX or CR; long texts carry the weight in their first six digits.
class TVIVaBALFilizola : public TVIVaBALClass {
  public:
    explicit TVIVaBALFilizola(TVIVaComponent* AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

// Four frame variants told apart by the last STX; a status bit may switch the
// divisor of integer weights to 100 for the life of the object.
class TVIVaBALToledo : public TVIVaBALClass {
  public:
    explicit TVIVaBALToledo(TVIVaComponent* AOwner);
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;
    const std::string& Protocolo() const { return fpProtocolo; }
    int Decimais() const { return fpDecimais; }

  protected:
    std::string fpProtocolo = "Não Definido";
    int fpDecimais = 1000;
};

// The weight in the answer's second line; ENQ sent without purging.
class TVIVaBALToledo2090 : public TVIVaBALClass {
  public:
    explicit TVIVaBALToledo2090(TVIVaComponent* AOwner);
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

// Five lines; the last three must agree.
class TVIVaBALToledo2180 : public TVIVaBALClass {
  public:
    explicit TVIVaBALToledo2180(TVIVaComponent* AOwner);
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

class TVIVaBALUrano : public TVIVaBALClass {
  public:
    explicit TVIVaBALUrano(TVIVaComponent* AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

// Four lines with the L, T and B values; the last three must agree.
class TVIVaBALLucasTec : public TVIVaBALClass {
  public:
    explicit TVIVaBALLucasTec(TVIVaComponent* AOwner);
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;

  protected:
    // The last word before the label's first occurrence (letter case
    // ignored); 0 when the label is missing, the text before it has no blank
    // or the word is no number.
    static double ValorAntesDoRotulo(const std::string& texto, const std::string& rotulo);
};

// Requested with "P".
class TVIVaBALMagna : public TVIVaBALClass {
  public:
    explicit TVIVaBALMagna(TVIVaComponent* AOwner);
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

class TVIVaBALDigitron : public TVIVaBALClass {
  public:
    explicit TVIVaBALDigitron(TVIVaComponent* AOwner);
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

// Requested with "W"; like Toledo, a status bit may switch its divisor to 100.
class TVIVaBALMagellan : public TVIVaBALClass {
  public:
    explicit TVIVaBALMagellan(TVIVaComponent* AOwner);
    void SolicitarPeso() override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;
    int Decimais() const { return fpDecimais; }

  protected:
    int fpDecimais = 1000;
};

// One request, a 600 ms pause, one read.
class TVIVaBALUranoPOP : public TVIVaBALClass {
  public:
    explicit TVIVaBALUranoPOP(TVIVaComponent* AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

// Transmits by itself: SOH, weight, status letter, STX.
class TVIVaBALLider : public TVIVaBALClass {
  public:
    explicit TVIVaBALLider(TVIVaComponent* AOwner);
    double LePeso(int MillisecTimeOut) override;
    void LeSerial(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

// The seven characters after "+".
class TVIVaBALRinnert : public TVIVaBALClass {
  public:
    explicit TVIVaBALRinnert(TVIVaComponent* AOwner);
    double LePeso(int MillisecTimeOut) override;
    double InterpretarRepostaPeso(const std::string& aResposta) override;

  protected:
    // The text after "+" without its ETX; `soDigitos`: without an ETX only
    // the digits remain.
    static double Interpretar(const std::string& aResposta, bool soDigitos);
};

class TVIVaBALMuller : public TVIVaBALRinnert {
  public:
    explicit TVIVaBALMuller(TVIVaComponent* AOwner);
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

// Digits may come with the high bit set (B0h to B9h).
class TVIVaBALSaturno : public TVIVaBALClass {
  public:
    explicit TVIVaBALSaturno(TVIVaComponent* AOwner);
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

// The weight field comes reversed.
class TVIVaBALAFTS : public TVIVaBALClass {
  public:
    explicit TVIVaBALAFTS(TVIVaComponent* AOwner);
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

// Transmits by itself; its own loop reads until a positive weight or the
// deadline, its own read parses the "ST"/"OL"/"US" frames.
class TVIVaBALLibratek : public TVIVaBALClass {
  public:
    explicit TVIVaBALLibratek(TVIVaComponent* AOwner);
    double LePeso(int MillisecTimeOut) override;
    void LeSerial(int MillisecTimeOut) override;
};

// No status letters: an unreadable field is 0.
class TVIVaBALMicheletti : public TVIVaBALClass {
  public:
    explicit TVIVaBALMicheletti(TVIVaComponent* AOwner);
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

class TVIVaBALAlfa : public TVIVaBALClass {
  public:
    explicit TVIVaBALAlfa(TVIVaComponent* AOwner);
    double InterpretarRepostaPeso(const std::string& aResposta) override;
};

}  // namespace pdv
