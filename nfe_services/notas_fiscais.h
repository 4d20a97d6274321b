// NotaFiscal: one NF-e or NFC-e of the NF-e component, with its model, its
// writer and reader, its XML texts and messages; from presets to the saved
// file: generation, signing with the NFC-e QR code, schema and signature
// checks, reading, saving and e-mail. TNotasFiscais: the component's list of
// them, which also splits a text holding several documents.
#pragma once

#include <iosfwd>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "nfe_model/pcn_nfe.h"
#include "nfe_model/pcn_nfe_r.h"
#include "nfe_model/pcn_nfe_w.h"

namespace pdv {

class TVIVaComponent;
class TVIVaNFe;
class TConfiguracoesNFe;
class TNotasFiscais;

class NotaFiscal {
  public:
    // A new document with the presets of the list's component.
    explicit NotaFiscal(TNotasFiscais& Collection);
    ~NotaFiscal();
    NotaFiscal(const NotaFiscal&) = delete;
    NotaFiscal& operator=(const NotaFiscal&) = delete;

    TNFe& NFe() { return *FNFe; }
    const TNFe& NFe() const { return *FNFe; }
    TNFeW& NFeW() { return *FNFeW; }
    TNFeR& NFeR() { return *FNFeR; }

    // Through the component's receipt printer.
    void Imprimir();
    void ImprimirPDF();

    // Generates, signs (the issuer's CNPJ must be the certificate's unless
    // OnAntesDeAssinar signs), adds the NFC-e QR code and consultation
    // address, generates again and saves when so configured.
    void Assinar();
    // The NFe element against the document schema of its version; raises
    // EVIVaNFeException on failure.
    void Validar();
    bool VerificarAssinatura();
    // The local rejection rules; false with ErroRegrasdeNegocios.
    bool ValidarRegrasdeNegocios();
    // Reads an XML text (a bare NFe or an nfeProc) into the model.
    bool LerXML(std::string_view AXML);
    // Reads the document from INI text, then generates its XML.
    bool LerArqIni(const std::string& AIniString);
    std::string GerarNFeIni();

    std::string GerarXML();
    // The TXT form (the XML is generated with it).
    std::string GerarTXT();
    bool GravarXML(const std::string& NomeArquivo = "", const std::string& PathArquivo = "");
    bool GravarTXT(const std::string& NomeArquivo = "", const std::string& PathArquivo = "");
    // The stream is emptied and receives the XML.
    bool GravarStream(std::stringstream& AStream);
    // The XML attached as NumID + "-nfe.xml"; with EnviaPDF and a receipt
    // printer, its PDF too. Absent lists are nullptr.
    void EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                     const std::vector<std::string>* sMensagem = nullptr, bool EnviaPDF = true,
                     const std::vector<std::string>* sCC = nullptr,
                     const std::vector<std::string>* Anexos = nullptr,
                     const std::vector<std::string>* sReplyTo = nullptr);
    // The file the document would be saved as: a name holding a folder as
    // it is; else the name (NumID + "-nfe.xml" when empty, which needs a
    // 44-digit key) in PathArquivo, or in the document folder when that is
    // empty.
    std::string CalcularNomeArquivoCompleto(std::string NomeArquivo = "", std::string PathArquivo = "");

    const std::string& NomeArq() const { return FNomeArq; }
    void SetNomeArq(const std::string& AValue) { FNomeArq = AValue; }
    const std::string& XML() const { return FXMLOriginal; }
    void SetXML(const std::string& AValue) { LerXML(AValue); }
    // Always with the UTF-8 declaration when set; XMLAssinado follows it
    // when the text holds a signature, and is cleared otherwise.
    const std::string& XMLOriginal() const { return FXMLOriginal; }
    void SetXMLOriginal(std::string_view AValue);
    // Signs the document first when it is still unsigned.
    const std::string& XMLAssinado();
    void SetXMLAssinado(const std::string& AValue) { FXMLAssinado = AValue; }
    bool Confirmada() const;
    bool Processada() const;
    bool Cancelada() const;
    int cStat() const { return FNFe->procNFe.cStat; }
    const std::string& Msg() const { return FNFe->procNFe.xMotivo; }
    // The digits of the infNFe Id: the access key.
    std::string NumID() const;
    const std::string& Alertas() const { return FAlertas; }
    const std::string& ErroValidacao() const { return FErroValidacao; }
    const std::string& ErroValidacaoCompleto() const { return FErroValidacaoCompleto; }
    const std::string& ErroRegrasdeNegocios() const { return FErroRegrasdeNegocios; }

  private:
    friend class TNotasFiscais;

    TVIVaNFe& Componente() const;
    TConfiguracoesNFe& Configuracoes() const;
    // The writer's options from the configuration, then the writer.
    void Gerar(bool TXT, bool Identar);
    // The writer's text and alerts become the document's.
    void TomarGerado();
    // The NFe element alone, with the declaration: what is validated and verified.
    std::string XMLParaValidar() const;
    // GerarXML of a document just read. When the text read held a signature
    // that the generated text no longer matches, the text read stays the
    // document's XMLOriginal and XMLAssinado, and an alert says so.
    void GerarXMLDoLido();

    TNotasFiscais& FColecao;
    std::unique_ptr<TNFe> FNFe;
    std::unique_ptr<TNFeW> FNFeW;
    std::unique_ptr<TNFeR> FNFeR;
    std::string FXMLAssinado;
    std::string FXMLOriginal;
    std::string FAlertas;
    std::string FErroValidacao;
    std::string FErroValidacaoCompleto;
    std::string FErroRegrasdeNegocios;
    std::string FNomeArq;
    // Set while Assinar generates: what is signed is never indented.
    bool FAssinando = false;
};

class TNotasFiscais {
  public:
    // AOwner must be the NF-e component.
    explicit TNotasFiscais(TVIVaComponent* AOwner);
    ~TNotasFiscais();
    TNotasFiscais(const TNotasFiscais&) = delete;
    TNotasFiscais& operator=(const TNotasFiscais&) = delete;

    TVIVaNFe& VIVaNFe() const { return *FVIVaNFe; }
    TConfiguracoesNFe& Configuracoes() const;

    int Count() const { return static_cast<int>(FItens.size()); }
    // A new document with the presets, at the end or at Index.
    NotaFiscal& Add();
    NotaFiscal& Insert(int Index);
    // Read only: a document is never copied onto another. EListError
    // outside 0..Count-1.
    NotaFiscal& Items(int Index) const;
    NotaFiscal& operator[](int Index) const { return Items(Index); }
    void Clear();

    // In list order; the first exception stops the loop.
    void GerarNFe();
    void Assinar();
    void Validar();
    // True when every document passes; Erros holds the failures, one each.
    bool VerificarAssinatura(std::string& Erros);
    bool ValidarRegrasdeNegocios(std::string& Erros);

    // The receipt printer prints every document of the list.
    void Imprimir();
    void ImprimirCancelado();
    void ImprimirResumido();
    void ImprimirPDF();
    void ImprimirResumidoPDF();

    // Add the documents of a file, stream or text; true when the list then
    // holds any document.
    bool LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe = true);
    bool LoadFromStream(std::istream& AStream, bool AGerarNFe = true);
    bool LoadFromString(const std::string& AXMLString, bool AGerarNFe = true);
    bool LoadFromIni(const std::string& AIniString);
    // The first document as INI text; "" for an empty list.
    std::string GerarIni();

    // Each document under its own name and folder when APathNomeArquivo is
    // empty; stops at the first failed save.
    bool GravarXML(const std::string& APathNomeArquivo = "");
    // Every document's TXT in one file, after "NOTA FISCAL|" + the count;
    // "NFe.TXT" in PathSalvar when no file is named.
    bool GravarTXT(const std::string& APathNomeArquivo = "");

  private:
    // Raises "Componente DANFE não associado." without a receipt printer.
    void ExigirDANFE() const;

    TVIVaNFe* FVIVaNFe = nullptr;
    std::vector<std::unique_ptr<NotaFiscal>> FItens;
};

}  // namespace pdv
