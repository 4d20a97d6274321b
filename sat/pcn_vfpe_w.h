// Writers of the Integrador command XML: the envelope pieces (method,
// constructor, parameter) that every command uses, and the writers of the
// four VFP-e requests.
#pragma once

#include <string>

#include "fiscal_core/pcn_gerador.h"
#include "sat/pcn_vfpe.h"

namespace pdv {

// <Integrador><Identificador><Valor>n</Valor></Identificador>
// <Componente Nome=".."><Metodo Nome=".."> [<Parametros>] ... and the closing.
class TMetodo {
  public:
    explicit TMetodo(TGerador& gerador) : FGerador(gerador) {}
    bool AdicionarParametros = true;
    void GerarXml(int Identificador, const std::string& Componente, const std::string& Metodo);
    void FinalizarXml();

  private:
    TGerador& FGerador;
};

// <Construtor><Parametros> one Parametro </Parametros></Construtor>.
class TConstrutor {
  public:
    explicit TConstrutor(TGerador& gerador) : FGerador(gerador) {}
    void GerarXml(const std::string& Nome, const std::string& Valor);

  private:
    TGerador& FGerador;
};

// One <Parametro><Nome>..</Nome><Valor>..</Valor></Parametro>. A text value
// is cleaned as the writer cleans text fields unless ParseTextoXML is false.
class TParametro {
  public:
    explicit TParametro(TGerador& gerador) : FGerador(gerador) {}
    void GerarXml(const std::string& Nome, const TValorCampo& Valor,
                  TpcnTipoCampo Tipo = TpcnTipoCampo::tcStr, bool ParseTextoXML = true);

  private:
    TGerador& FGerador;
};

// Each writer fills Gerador.ArquivoFormatoXML; GerarXml is true when no
// alert was collected.
class TEnviarPagamentoW {
  public:
    explicit TEnviarPagamentoW(const TEnviarPagamento& p) : FPagamento(p) {}
    TGerador Gerador;
    bool GerarXml();

  private:
    const TEnviarPagamento& FPagamento;
};

class TStatusPagamentoW {
  public:
    explicit TStatusPagamentoW(const TStatusPagamento& s) : FStatus(s) {}
    TGerador Gerador;
    bool GerarXml();

  private:
    const TStatusPagamento& FStatus;
};

class TVerificarStatusValidadorW {
  public:
    explicit TVerificarStatusValidadorW(const TVerificarStatusValidador& v) : FVerificar(v) {}
    TGerador Gerador;
    bool GerarXml();

  private:
    const TVerificarStatusValidador& FVerificar;
};

class TRespostaFiscalW {
  public:
    explicit TRespostaFiscalW(const TRespostaFiscal& r) : FResposta(r) {}
    TGerador Gerador;
    bool GerarXml();

  private:
    const TRespostaFiscal& FResposta;
};

// ValorTotalVenda as the request writes it: two places with "." in general;
// with the validator's test key the exact value, at most 15 significant
// digits, no trailing zeros, with "," (12.5 gives "12,5").
std::string FormatarValorTotalVenda(const Currency& valor, const std::string& chaveAcessoValidador);

}  // namespace pdv
