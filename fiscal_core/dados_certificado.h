// The data of one certificate as the fiscal layer shows and checks it, and
// the list of a store's certificates.
#pragma once

#include <string>

#include "platform/collection.h"
#include "platform/data_hora.h"

namespace pdv {

enum class TSSLTipoCertificado { tpcDesconhecido, tpcA1, tpcA3 };

class TDadosCertificado {
  public:
    // Every text empty, DataVenc 0, Tipo unknown.
    void Clear();

    const std::string& NumeroSerie() const { return FNumeroSerie; }
    void SetNumeroSerie(const std::string& v) { FNumeroSerie = v; }
    // Writing a different subject also derives RazaoSocial and CNPJ.
    const std::string& SubjectName() const { return FSubjectName; }
    void SetSubjectName(const std::string& v);
    // Writing a different issuer also derives Certificadora.
    const std::string& IssuerName() const { return FIssuerName; }
    void SetIssuerName(const std::string& v);
    const std::string& Certificadora() const { return FCertificadora; }
    void SetCertificadora(const std::string& v) { FCertificadora = v; }
    TDateTime DataVenc() const { return FDataVenc; }
    void SetDataVenc(TDateTime v) { FDataVenc = v; }
    const std::string& RazaoSocial() const { return FRazaoSocial; }
    void SetRazaoSocial(const std::string& v) { FRazaoSocial = v; }
    const std::string& CNPJ() const { return FCNPJ; }
    void SetCNPJ(const std::string& v) { FCNPJ = v; }
    TSSLTipoCertificado Tipo() const { return FTipo; }
    void SetTipo(TSSLTipoCertificado v) { FTipo = v; }
    const std::string& DERBase64() const { return FDER64base; }
    void SetDERBase64(const std::string& v) { FDER64base = v; }
    const std::string& ThumbPrint() const { return FThumbPrint; }
    void SetThumbPrint(const std::string& v) { FThumbPrint = v; }

  private:
    std::string FThumbPrint;
    std::string FCertificadora;
    std::string FCNPJ;
    TDateTime FDataVenc;
    std::string FIssuerName;
    std::string FNumeroSerie;
    std::string FRazaoSocial;
    std::string FSubjectName;
    TSSLTipoCertificado FTipo = TSSLTipoCertificado::tpcDesconhecido;
    std::string FDER64base;
};

// Derivations from a subject or issuer in the Windows X.500 form.
std::string CNPJDoSubject(const std::string& subject);  // a valid CNPJ or CPF, else ""
std::string RazaoSocialDoSubject(const std::string& subject);
std::string CertificadoraDoIssuer(const std::string& issuer);

// The certificates of a store, owned, with indexed read and write access.
class TListaCertificados : public TCollection<TDadosCertificado> {
  public:
    // A new empty entry, appended.
    TDadosCertificado& New() { return TCollection::Add(); }
    TDadosCertificado& Add(const TDadosCertificado& d) { return New() = d; }
};

}  // namespace pdv
