// TNFeW: writes one TNFe as the XML of the national NF-e/NFC-e layout (4.00,
// and the older 2.00 to 3.10), checking each field as it goes. Problems become
// alert lines in Gerador.ListaDeAlertas; the element is written all the same.
// The writer also stores the access key, its check digit and numeric code
// into the document.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "fiscal_core/pcn_gerador.h"
#include "nfe_model/pcn_nfe.h"

namespace pdv {

namespace pcnNFeW {

// The NF-e options of the writer (apart from the primitives' own options in
// Gerador.Opcoes).
struct TGeradorOpcoes {
    // An all-digit address number of one or two digits padded to three.
    bool AjustarTagNro = true;
    // Model 55: the IPI group also for the non-taxed situation codes.
    bool GerarTagIPIparaNaoTributado = true;
    // Fill the TXT records of the layout version while writing the XML.
    bool GerarTXTSimultaneamente = false;
    // Fill a missing municipality code from its name, or name from its code.
    bool NormatizarMunicipios = false;
    std::string PathArquivoMunicipios;
    TpcnTagAssinatura GerarTagAssinatura = TpcnTagAssinatura::taSomenteSeAssinada;
    // Alerts for invalid state and SUFRAMA registrations.
    bool ValidarInscricoes = false;
    // An alert for a service-list item not in the national list.
    bool ValidarListaServicos = false;
    // From layout 4.00 the fields of the invoice (fat) are required.
    bool CamposFatObrigatorios = true;
};

}  // namespace pcnNFeW

// The suffix of the ICMS group tag of a situation ("ICMS" + suffix): cstRep60
// is "ST" from layout 4.00 and "60" before; situations without a group give "".
std::string SufixoGrupoICMS(TpcnCSTIcms cst, double versao);

class TNFeW {
  public:
    // The document is not owned; the writer also stores into it.
    explicit TNFeW(TNFe& nfe);

    TGerador Gerador;
    TNFe& NFe;
    pcnNFeW::TGeradorOpcoes Opcoes;
    // Set by GerarXml: layout 3.10 or later (the rate fields take four decimals).
    bool Usar_tcDe4 = false;
    // Set by GerarXml: the layout version as "4.00".
    std::string Versao;

    // The XML in Gerador.ArquivoFormatoXML (no declaration), the TXT in
    // Gerador.ArquivoFormatoTXT; true when no alert was raised. Only the
    // access-key builder's DOREvEZaRererevoz leaves it, before any output
    // or the document's ID changed.
    bool GerarXml();
    // What follows infNFe (infNFeSupl, the signature and the protocol of an
    // authorised document) written again after the infNFe of the last
    // GerarXml, for a document changed since in those groups alone (signed,
    // given its QR code): the text and alerts GerarXml would give. The whole
    // document when nothing was kept (no GerarXml yet, or one with the TXT).
    bool GerarXmlAposInfNFe();
    // An authorised document is written inside its nfeProc.
    bool Autorizada() const { return !NFe.procNFe.nProt.empty(); }
    // The key's digits followed by "-nfe.xml".
    std::string ObterNomeArquivo() const;

  private:
    // Tests run single group steps through it.
    friend struct TNFeWTeste;

    // The layout version in hundredths (400), for every version test.
    int FVersao = 200;

    // The writer as it stood when infNFe had just closed, without its text
    // (the length of that text is enough).
    struct TAposInfNFe {
        TGerador gerador;
        std::size_t tamanho = 0;
        bool autorizada = false;
    };
    std::optional<TAposInfNFe> FAposInfNFe;

    // Row conventions shared by every group writer.
    bool Desde(int centesimos) const { return FVersao >= centesimos; }
    // A rate field: tcDe4 up to 7 characters from 3.10, else tcDe2 up to 5.
    void CampoPct(const std::string& ID, const std::string& TAG, const Currency& valor, int ocorrencias,
                  const std::string& Descricao);
    // A date-time with the offset kept with it, else that of the issuer's
    // state; "" when unset.
    std::string DataHoraComFuso(TDateTime dataHora, std::optional<int> offsetMinutos) const;
    // One alert when the collection holds more than the layout allows.
    void AlertaOcorrencias(int quantidade, int maximo, const std::string& ID, const std::string& TAG,
                           const std::string& Descricao);
    // A text written as `escrito` (already markup-safe, not prepared) whose
    // checks and alerts are those of `medido`.
    void CampoTextoPronto(const std::string& ID, const std::string& TAG, int min, int max, int ocorrencias,
                          const std::string& escrito, const std::string& medido,
                          const std::string& Descricao);

    // The frame.
    void GerarChave();
    // From the end of infNFe to the end of the document.
    void GerarAposInfNFe(bool autorizada);
    void GerarInfNFeSupl();
    void GerarAssinatura();
    void GerarProtNFe();

    // Identification and parties.
    void GerarIde();
    void GerarIdeNFref();
    void GerarIdeNFrefItem(int i);
    void GerarEmit();
    void GerarEmitEnderEmit();
    void GerarAvulsa();
    void GerarDest();
    // The UF letters written, "" when the group was not written.
    std::string GerarDestEnderDest();
    void GerarRetirada();
    void GerarEntrega();
    void GerarAutXML();
    // A municipality (code, name, UF) as written for a country code.
    void AjustarMunicipioUF(int& cMun, std::string& xMun, std::string& UF, int cPais);

    // Items.
    void GerarDet();
    void GerarDetProd(int i);
    void GerarDetProdNVE(int i);
    void GerarDetProdDI(int i);
    void GerarDetProdDIadi(int i, int j, int k);
    void GerarDetProddetExport(int i);
    void GerarDetProdRastro(int i);
    void GerarDetProdVeicProd(int i);
    void GerarDetProdMed(int i);
    void GerarDetProdArma(int i);
    void GerarDetProdComb(int i);
    void GerarDetProdCombCIDE(int i);
    void GerarDetProdCombEncerrante(int i);
    void GerarDetProdCombICMS(int i);
    void GerarDetProdCombICMSInter(int i);
    void GerarDetProdCombICMSCons(int i);

    // Taxes of an item.
    void GerarDetImposto(int i);
    void GerarDetImpostoICMS(int i);
    void GerarDetImpostoIPI(int i);
    void GerarDetImpostoII(int i);
    void GerarDetImpostoPIS(int i);
    void GerarDetImpostoPISST(int i);
    void GerarDetImpostoCOFINS(int i);
    void GerarDetImpostoCOFINSST(int i);
    void GerarDetImpostoISSQN(int i);
    void GerarDetImpostoICMSUFDest(int i);
    void GerarDetImpostoDevol(int i);

    // Closing groups.
    void GerarTotal();
    void GerarTransp();
    void GerarTranspTransporta();
    void GerarTranspRetTransp();
    void GerarTranspVeicTransp();
    void GerarTranspReboque();
    void GerarTranspVol();
    void GerarCobr();
    void GerarPag();
    void GerarPagCard(const TpagCollectionItem& pag);
    void GerarInfAdic();
    void GerarExporta();
    void GerarCompra();
    void GerarCana();
};

}  // namespace pdv
