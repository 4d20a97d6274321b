// Helpers of the NF-e writer tests: small complete documents, a compact
// rendering of written XML, and the time-zone mode the date-times are checked in.
#pragma once

#include <string>
#include <vector>

#include "fiscal_core/fuso_horario.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_model/pcn_nfe_w.h"

namespace pdv {

// Runs single steps of the writer, after a GerarXml has set its version.
struct TNFeWTeste {
    static void ICMS(TNFeW& w, int i) { w.GerarDetImpostoICMS(i); }
    static void Imposto(TNFeW& w, int i) { w.GerarDetImposto(i); }
    static void Det(TNFeW& w) { w.GerarDet(); }
};

namespace test {

// The state-table time-zone mode while the guard lives (the writers read the
// shared setting); the previous setting is restored.
class FusoPCN {
  public:
    FusoPCN();
    ~FusoPCN();
    FusoPCN(const FusoPCN&) = delete;
    FusoPCN& operator=(const FusoPCN&) = delete;

  private:
    TTimeZoneConf salvo_;
};

// An NFC-e of layout 4.00 from São Paulo in homologation: anonymous
// consumer, one Simples Nacional item, one cash payment; numeric code 30517.
void PreencherNFCe(TNFe& nfe);
// The moment of issue of the filled documents, in São Paulo's wall time
// (-03:00): 21/12/2026 10:30:15.
TDateTime EmissaoDosDocumentos();
// An NF-e of layout 4.00 to a company in Rio de Janeiro: one item under the
// normal regime, freight by the recipient.
void PreencherNFe(TNFe& nfe);
// One plain product item appended to the document (numbered after the last).
TDetCollectionItem& AdicionarItem(TNFe& nfe);
// The NF-e of the benchmarks: PreencherNFe with 990 items (the layout's
// maximum), each with ICMS 00, IPI, PIS and COFINS.
void PreencherNFe990Itens(TNFe& nfe);

// A key with a right check digit from its first 43 digits.
std::string ChaveValida(const std::string& digitos43);

// The n-th element `tag` (1-based) with its content, "" when absent.
std::string Elemento(const std::string& xml, const std::string& tag, int n = 1);
// How many elements `tag` the text holds.
int Contar(const std::string& xml, const std::string& tag);
// The written XML as "grupo(folha=valor vazia= outro[attr=\"v\"](...))":
// element names in order, leaves with their text, no indentation.
std::string Compacto(const std::string& xml);
// Only the element names down to `profundidade` levels: "NFe(infNFe(ide emit))".
std::string Esqueleto(const std::string& xml, int profundidade);

// The alerts with their texts reduced to "ID/TAG: MSG" (the writer's
// FormatoAlerta set to that form by the caller).
std::string Alertas(const TNFeW& w);

}  // namespace test
}  // namespace pdv
