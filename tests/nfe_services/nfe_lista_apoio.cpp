/*
 * Configures a component to sign NFC-e and adds fixture documents to its list. The settings come
 * first, because signing, validation and saving use them later. Both factories then replace the
 * fixture's issuer, so that it matches the company in the signing certificate. A folder walk finds
 * what was saved.
 */
#include "tests/nfe_services/nfe_lista_apoio.h"

#include <filesystem>

#include "tests/nfe_model/nfe_documentos.h"
#include "tests/nfe_model/nfe_w_apoio.h"
#include "tests/support/certificados_teste.h"

namespace pdv::test {

void ConfigurarComponente(TVIVaNFe& nfe, const std::string& pastaApp) {
    auto& c = nfe.Configuracoes();
    c.Geral().SetSSLCryptLib(TSSLCryptLib::cryOpenSSL);
    c.Geral().SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    c.Certificados().SetSenha(Senha());
    c.Certificados().SetDadosPFX(Pfx());
    c.Geral().DefinirModeloDF(TpcnModeloDF::moNFCe);
    c.Geral().DefinirVersaoDF(TpcnVersaoDF::ve400);
    c.Geral().DefinirIdCSC("1");
    c.Geral().DefinirCSC(kCSCTeste);
    c.Geral().VersaoQRCode = TpcnVersaoQrCode::veqr200;
    c.WebServices().SetUF("SP");
    c.WebServices().Ambiente = TpcnTipoAmbiente::taHomologacao;
    c.Arquivos().SetPathSchemas(PastaSchemas());
    // The folder must end in a slash, since "docs/" is simply appended.
    c.Arquivos().SetPathSalvar(pastaApp + "docs/");
}

NotaFiscal& NovaNFCe(TVIVaNFe& nfe) {
    NotaFiscal& n = nfe.NotasFiscais().Add();
    PreencherNFCe(n.NFe());
    n.NFe().Emit.CNPJCPF = kCNPJCertificado;
    return n;
}

NotaFiscal& NovaNFe(TVIVaNFe& nfe) {
    NotaFiscal& n = nfe.NotasFiscais().Add();
    PreencherNFe(n.NFe());
    n.NFe().Emit.CNPJCPF = kCNPJCertificado;
    return n;
}

std::vector<std::string> ArquivosEm(const std::string& pasta) {
    std::vector<std::string> r;
    // A missing folder gives an empty result, where the iterator would throw.
    if (!std::filesystem::exists(pasta)) return r;
    for (const auto& e : std::filesystem::recursive_directory_iterator(pasta))
        if (e.is_regular_file()) r.push_back(e.path().string());
    return r;
}

}  // namespace pdv::test
