// TDFeSSLXmlSignLibXml2: the XML signer and schema validator of the facade
// over libxml2. It puts an enveloped XML-DSig signature into a fiscal
// document, verifies one, and validates a document against an XSD file; the
// digest and the RSA signature go through the facade's certificate provider.
#pragma once

#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <libxml/xpath.h>

#include <memory>
#include <string>

#include "fiscal_core/dfe_ssl_class.h"

namespace pdv {

// Sets libxml2 up once per process: its thread support, the parser, and an
// entity loader that reads local files only. FinalizarLibXml2 runs at exit.
void IniciarLibXml2();
void FinalizarLibXml2();

struct TLiberarXmlDoc {
    void operator()(xmlDocPtr d) const { xmlFreeDoc(d); }
};
using PXmlDoc = std::unique_ptr<xmlDoc, TLiberarXmlDoc>;

struct TLiberarXmlNodeSet {
    void operator()(xmlNodeSetPtr n) const { xmlXPathFreeNodeSet(n); }
};
using PXmlNodeSet = std::unique_ptr<xmlNodeSet, TLiberarXmlNodeSet>;

// Parses a text from outside: no network, no DTD, no entity substitution,
// and a document that carries a DOCTYPE is refused. None when it does not
// parse; parse errors are not printed.
PXmlDoc LerDocumentoXml(const std::string& texto);

// The parsed schema of a file, kept for as long as none of the files it was
// read from (its includes and imports too) changes. None when it cannot be
// read, with the reason in MsgErro.
std::shared_ptr<xmlSchema> SchemaGuardado(const std::string& ArqSchema, std::string& MsgErro);

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
  public:
    using TDFeSSLXmlSignClass::TDFeSSLXmlSignClass;
    const char* NomeClasse() const override { return "TDFeSSLXmlSignLibXml2"; }

    std::string Assinar(const std::string& ConteudoXML, const std::string& docElement,
                        const std::string& infElement, const std::string& SignatureNode,
                        const std::string& SelectionNamespaces, const std::string& IdSignature,
                        const std::string& IdAttr) override;
    // Never raises: the reason of a false result is in MsgErro.
    bool Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) override;
    bool VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                             const std::string& infElement, const std::string& SignatureNode,
                             const std::string& SelectionNamespaces, const std::string& IdSignature,
                             const std::string& IdAttr) override;
    // The signature is always "Signature" in the XML-DSig namespace.
    virtual void AjustarNoAssinatura(std::string& SignatureNode, std::string& SelectionNamespaces);

    // Canonical XML 1.0 (no comments) of every element with the local name
    // `nome` (a prefix is dropped), with their subtrees.
    std::string CanonizarElemento(xmlDocPtr doc, const std::string& nome);
    // The XPath node set behind CanonizarElemento.
    PXmlNodeSet SelecionarNosElemento(xmlDocPtr doc, const std::string& nome);
    // The signature node: the last child of the parent of the first
    // `infElement` (or of the root), or one of the siblings after it.
    xmlNodePtr LocalizarNoAssinatura(xmlDocPtr doc, std::string& SignatureNode, const std::string& infElement,
                                     std::string& SelectionNamespaces);
    static bool NoCorresponde(xmlNodePtr no, const std::string& nome, const std::string& ns);
    // The node itself or its first descendant (depth first, in document
    // order) that matches; the node itself for a blank name.
    static xmlNodePtr LocalizarElemento(xmlNodePtr no, const std::string& nome, const std::string& ns);
    bool PossuiAssinatura(const std::string& ConteudoXML, const std::string& SignatureNode,
                          const std::string& infElement, const std::string& SelectionNamespaces);
    // Appends the nodes of `assinatura` as the last children of the root;
    // the last one appended.
    xmlNodePtr InserirAssinatura(xmlDocPtr doc, const std::string& assinatura);
};

}  // namespace pdv
