#include "nfe_services/notas_fiscais.h"

#include <istream>
#include <iterator>
#include <optional>

#include "fiscal_core/analisador_xml.h"
#include "fiscal_core/entidades_xml.h"
#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/pcn_conversao_nfe.h"
#include "fiscal_core/pcn_leitor.h"
#include "fiscal_core/texto_xml.h"
#include "fiscal_core/viva_dfe_util.h"
#include "nfe_services/regras_negocio_nfe.h"
#include "nfe_services/viva_nfe.h"
#include "nfe_services/viva_nfe_danfe_class.h"
#include "platform/ao_sair.h"
#include "platform/arquivos.h"
#include "platform/errors.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv {

namespace {

const char* const kQuebra = "\r\n";
const char* const kAlertaAssinaturaLida =
    "O XML gerado de novo não confere com a assinatura do documento lido: mantido o XML como foi lido";

// The folder part of a path, with its "/"; "" when it has none.
std::string PastaDe(const std::string& caminho) {
    const size_t barra = caminho.rfind('/');
    return barra == std::string::npos ? std::string() : caminho.substr(0, barra + 1);
}

std::string NomeDe(const std::string& caminho) {
    const size_t barra = caminho.rfind('/');
    return barra == std::string::npos ? caminho : caminho.substr(barra + 1);
}

// The path with its extension (after the last "." of the name) replaced.
std::string TrocarExtensao(const std::string& caminho, const std::string& extensao) {
    const size_t barra = caminho.rfind('/');
    const size_t ponto = caminho.rfind('.');
    if (ponto == std::string::npos || (barra != std::string::npos && ponto < barra))
        return caminho + extensao;
    return caminho.substr(0, ponto) + extensao;
}

// Lines as the old string lists gave their text: each ended by CR LF.
std::string TextoDasLinhas(const std::vector<std::string>& linhas) {
    std::string r;
    for (const auto& l : linhas) r += l + kQuebra;
    return r;
}

// The text of an escaped document ("&lt;NFe ...").
bool XMLEscapado(std::string_view texto) {
    while (!texto.empty() && static_cast<unsigned char>(texto.front()) <= ' ') texto.remove_prefix(1);
    return texto.substr(0, 4) == "&lt;";
}

}  // namespace

// --- NotaFiscal ------------------------------------------------------------

NotaFiscal::NotaFiscal(TNotasFiscais& Collection)
    : FColecao(Collection),
      FNFe(std::make_unique<TNFe>()),
      FNFeW(std::make_unique<TNFeW>(*FNFe)),
      FNFeR(std::make_unique<TNFeR>(*FNFe)) {
    TConfiguracoesNFe& conf = Configuracoes();
    TNFe& nfe = *FNFe;
    nfe.Ide.modelo = conf.Geral().ModeloDFCodigo();
    nfe.infNFe.Versao = VersaoDFParaNumero(conf.Geral().VersaoDF());
    nfe.Ide.tpNF = TpcnTipoNFe::tnSaida;
    nfe.Ide.indPag = TpcnIndicadorPagamento::ipVista;
    nfe.Ide.verProc = "VIVaNFe";
    nfe.Ide.tpAmb = conf.WebServices().Ambiente;
    nfe.Ide.tpEmis = conf.Geral().FormaEmissao;
    if (TVIVaNFeDANFEClass* danfe = Componente().DANFE()) nfe.Ide.tpImp = danfe->TipoDANFE;
    nfe.Emit.EnderEmit.xPais = "BRASIL";
    nfe.Emit.EnderEmit.cPais = 1058;
    nfe.Emit.EnderEmit.nro = "SEM NUMERO";
    nfe.Dest.EnderDest.xPais = "BRASIL";
    nfe.Dest.EnderDest.cPais = 1058;
}

// The writer and the reader go before the document they point at.
NotaFiscal::~NotaFiscal() {
    FNFeW.reset();
    FNFeR.reset();
}

TVIVaNFe& NotaFiscal::Componente() const { return FColecao.VIVaNFe(); }

TConfiguracoesNFe& NotaFiscal::Configuracoes() const { return FColecao.Configuracoes(); }

std::string NotaFiscal::NumID() const { return ExtrairDigitos(FNFe->infNFe.ID); }

bool NotaFiscal::Confirmada() const { return TVIVaNFe::CstatConfirmada(FNFe->procNFe.cStat); }

bool NotaFiscal::Processada() const { return TVIVaNFe::CstatProcessado(FNFe->procNFe.cStat); }

bool NotaFiscal::Cancelada() const { return TVIVaNFe::CstatCancelada(FNFe->procNFe.cStat); }

void NotaFiscal::SetXMLOriginal(std::string_view AValue) {
    FXMLOriginal = GarantirDeclaracaoUTF8(AValue);
    if (XmlAssinado(FXMLOriginal))
        FXMLAssinado = FXMLOriginal;
    else
        FXMLAssinado.clear();
}

const std::string& NotaFiscal::XMLAssinado() {
    if (FXMLAssinado.empty()) Assinar();
    return FXMLAssinado;
}

void NotaFiscal::Imprimir() {
    TVIVaNFeDANFEClass* danfe = Componente().DANFE();
    if (!danfe) throw EVIVaNFeException("Componente DANFE não associado.");
    danfe->ImprimirDANFE(FNFe.get());
}

void NotaFiscal::ImprimirPDF() {
    TVIVaNFeDANFEClass* danfe = Componente().DANFE();
    if (!danfe) throw EVIVaNFeException("Componente DANFE não associado.");
    danfe->ImprimirDANFEPDF(FNFe.get());
}

void NotaFiscal::Gerar(bool TXT, bool Identar) {
    TConfiguracoesNFe& conf = Configuracoes();
    TGeradorOpcoes& g = FNFeW->Gerador.Opcoes;
    g.FormatoAlerta = conf.Geral().FormatoAlerta();
    g.RetirarAcentos = conf.Geral().RetirarAcentos;
    g.RetirarEspacos = conf.Geral().RetirarEspacos;
    g.IdentarXML = Identar;
    pcnNFeW::TGeradorOpcoes& o = FNFeW->Opcoes;
    o.NormatizarMunicipios = conf.Arquivos().NormatizarMunicipios;
    o.PathArquivoMunicipios = conf.Arquivos().PathArquivoMunicipios;
    o.CamposFatObrigatorios = conf.Geral().CamposFatObrigatorios;
    o.GerarTXTSimultaneamente = TXT;
    TimeZoneConfPadrao().Assign(conf.WebServices().TimeZoneConf);

    const std::string idAnterior = FNFe->infNFe.ID;
    FNFeW->GerarXml();
    TomarGerado();

    // The file name follows a new key, in the same folder.
    if (!FNomeArq.empty() && FNFe->infNFe.ID != idAnterior)
        FNomeArq = CalcularNomeArquivoCompleto("", PastaDe(FNomeArq));
}

void NotaFiscal::TomarGerado() {
    SetXMLOriginal(FNFeW->Gerador.ArquivoFormatoXML);
    FAlertas = TextoDasLinhas(FNFeW->Gerador.ListaDeAlertas);
}

std::string NotaFiscal::GerarXML() {
    // A signed text is only verifiable without indentation (the signature
    // must be the document's last node, and SignedInfo stays as signed), so
    // what is signed, or carries a signature, is never indented.
    const TSignature& s = FNFe->signature;
    const bool assinado = !s.DigestValue.empty() || !s.SignatureValue.empty();
    Gerar(false, Configuracoes().Geral().IdentarXML && !FAssinando && !assinado);
    return FXMLOriginal;
}

std::string NotaFiscal::GerarTXT() {
    const TSignature& s = FNFe->signature;
    const bool assinado = !s.DigestValue.empty() || !s.SignatureValue.empty();
    Gerar(true, Configuracoes().Geral().IdentarXML && !FAssinando && !assinado);
    return FNFeW->Gerador.ArquivoFormatoTXT;
}

void NotaFiscal::Assinar() {
    TVIVaNFe& componente = Componente();
    TConfiguracoesNFe& conf = Configuracoes();
    TNFe& nfe = *FNFe;
    const bool nfce = nfe.Ide.modelo == 65;

    // Nothing is signed for an NFC-e whose QR code cannot be hashed.
    if (nfce && conf.Geral().CSC().empty())
        throw EVIVaNFeException("CSC não informado para a emissão de NFC-e");
    if (!componente.OnAntesDeAssinar()) componente.SSL().ValidarCNPJCertificado(nfe.Emit.CNPJCPF);

    FAssinando = true;
    TAoSair assinando([this] { FAssinando = false; });

    // An authorised document comes out of the writer inside its nfeProc: the
    // NFe alone is signed, so that its Signature is its last child, and it
    // goes back to its place before the protocol.
    const std::string gerado = GarantirDeclaracaoUTF8(GerarXML());
    // The signer parses the text anyway: it is parsed before only to find
    // the NFe inside the wrapper, and the NFe on its own, in one parse.
    std::string nfePropria;
    const std::optional<TTrechoXML> nfeGerada =
        FNFeW->Autorizada() ? LocalizarElementoXML(gerado, "NFe", kNamespaceNFe, &nfePropria) : std::nullopt;
    std::string assinado;
    if (!nfeGerada || nfeGerada->raiz) {
        assinado = componente.SSL().Assinar(gerado, "NFe", "infNFe");
    } else {
        const std::string nfeAssinada =
            componente.SSL().Assinar(GarantirDeclaracaoUTF8(nfePropria), "NFe", "infNFe");
        assinado = gerado.substr(0, nfeGerada->inicio) + XMLSemDeclaracao(nfeAssinada) +
                   gerado.substr(nfeGerada->fim);
    }
    FXMLOriginal = assinado;
    FXMLAssinado = assinado;

    TLeitor leitor;
    leitor.Arquivo = assinado;
    leitor.Grupo = assinado;
    nfe.signature.URI = leitor.rAtributo("URI=", "Reference").ComoTexto();
    if (!leitor.rExtrai(1, "Signature").empty()) {
        nfe.signature.DigestValue = leitor.Texto("DigestValue");
        nfe.signature.SignatureValue = leitor.Texto("SignatureValue");
        nfe.signature.X509Certificate = leitor.Texto("X509Certificate");
    }

    if (nfce) {
        const double versao = nfe.infNFe.ObterVersao();
        const std::string destinatario =
            Trim(!nfe.Dest.idEstrangeiro.empty() ? nfe.Dest.idEstrangeiro : nfe.Dest.CNPJCPF);
        nfe.infNFeSupl.qrCode = componente.GetURLQRCode(
            nfe.Ide.cUF, nfe.Ide.tpAmb, NumID(), destinatario, nfe.Ide.dEmi, nfe.Total.ICMSTot.vNF,
            nfe.Total.ICMSTot.vICMS, nfe.signature.DigestValue, versao);
        if (VersaoParaCentesimos(versao) >= 400)
            nfe.infNFeSupl.urlChave = componente.GetURLConsultaNFCe(nfe.Ide.cUF, nfe.Ide.tpAmb, versao);
        // infNFe stays as it was written for the signing; what follows it
        // (infNFeSupl, outside what the signature covers, and the
        // signature) is written anew after it.
        FNFeW->GerarXmlAposInfNFe();
        TomarGerado();
    }

    if (conf.Arquivos().Salvar && !conf.Arquivos().SalvarApenasNFeProcessadas)
        componente.Gravar(FNomeArq.empty() ? CalcularNomeArquivoCompleto() : FNomeArq, FXMLAssinado);
}

std::string NotaFiscal::XMLParaValidar() const {
    const std::string& xml = FXMLAssinado.empty() ? FXMLOriginal : FXMLAssinado;
    std::string declaracao;
    const size_t ini = xml.find("<?");
    if (ini != std::string::npos) {
        const size_t fim = xml.find("?>", ini);
        if (fim != std::string::npos) declaracao = xml.substr(ini, fim + 2 - ini);
    }
    // What the writer and the signer give, an NFe alone after a UTF-8
    // declaration, is the text itself: it need not be parsed to be found.
    if (ini == 0 && !declaracao.empty() && XMLDeclaraUTF8(declaracao) &&
        TextoDoElemento(std::string_view(xml).substr(declaracao.size()), "NFe", kNamespaceNFe))
        return xml;
    // The element is found in the parsed text: inside an nfeProc it may take
    // its namespace from the wrapper instead of declaring it.
    return declaracao + ElementoXML(xml, "NFe", kNamespaceNFe);
}

void NotaFiscal::Validar() {
    TVIVaNFe& componente = Componente();
    const TNFe& nfe = *FNFe;
    bool ok = false;
    const double versao = nfe.infNFe.ObterVersao();
    const TpcnModeloDF modelo = TextoParaModeloDF(ok, std::to_string(nfe.Ide.modelo));
    const TpcnVersaoDF versaoDF = NumeroParaVersaoDF(ok, versao);
    const TLayOut layout = componente.EhAutorizacao(versaoDF, modelo, nfe.Ide.cUF)
                               ? TLayOut::LayNfeAutorizacao
                               : TLayOut::LayNfeRecepcao;
    const std::string schema = componente.GerarNomeArqSchema(layout, versao);

    std::string erro;
    if (componente.SSL().Validar(XMLParaValidar(), schema, erro)) return;
    FErroValidacao =
        "Falha na validação dos dados da nota: " + std::to_string(nfe.Ide.nNF) + kQuebra + FAlertas;
    FErroValidacaoCompleto = FErroValidacao + kQuebra + erro;
    throw EVIVaNFeException(Configuracoes().Geral().ExibirErroSchema ? FErroValidacaoCompleto
                                                                     : FErroValidacao);
}

bool NotaFiscal::VerificarAssinatura() {
    std::string erro;
    const bool valida = Componente().SSL().VerificarAssinatura(XMLParaValidar(), erro, "infNFe");
    if (!valida)
        FErroValidacao =
            "Falha na validação da assinatura da nota: " + std::to_string(FNFe->Ide.nNF) + kQuebra + erro;
    return valida;
}

bool NotaFiscal::ValidarRegrasdeNegocios() {
    TConfiguracoesNFe& conf = Configuracoes();
    TParametrosRegrasNFe parametros;
    parametros.Ambiente = conf.WebServices().Ambiente;
    parametros.UFCodigo = conf.WebServices().UFCodigo();
    parametros.FormaEmissao = conf.Geral().FormaEmissao;
    parametros.Agora = AgoraUTC();
    const std::vector<std::string> erros = ValidarRegrasNegocioNFe(*FNFe, parametros);
    FErroRegrasdeNegocios.clear();
    if (erros.empty()) return true;
    FErroRegrasdeNegocios =
        "Erro(s) nas Regras de negócios da nota: " + std::to_string(FNFe->Ide.nNF) + kQuebra;
    for (const std::string& e : erros) FErroRegrasdeNegocios += e + kQuebra;
    return false;
}

bool NotaFiscal::LerXML(std::string_view AXML) {
    // Only an escaped document is decoded here: the reader decodes every
    // field itself, and decoding twice would turn a written "&amp;lt;" into "<".
    if (XMLEscapado(AXML))
        SetXMLOriginal(DecodificarEntidadesXML(std::string(AXML)));
    else
        SetXMLOriginal(AXML);
    // The reader works on the document itself, lent to it, and lets go of
    // every text it cut when it is done: a large document is not held twice.
    TLeitor& leitor = FNFeR->Leitor;
    leitor = TLeitor();
    leitor.Arquivo = std::move(FXMLOriginal);
    TAoSair devolver([&] {
        FXMLOriginal = std::move(leitor.Arquivo);
        leitor = TLeitor();
    });
    FNFeR->LerXml();
    return true;
}

void NotaFiscal::GerarXMLDoLido() {
    // LerXML keeps a text read with a signature in XMLAssinado.
    const std::string lido = FXMLAssinado;
    GerarXML();
    if (lido.empty()) return;
    // Fixed decimals and zero fields of the writer change what the digest
    // covers: the text read is then the signed document, and stays it.
    const std::string assinado = FormaCanonicaElementoXML(lido, "infNFe", kNamespaceNFe);
    if (!assinado.empty() && assinado == FormaCanonicaElementoXML(FXMLOriginal, "infNFe", kNamespaceNFe))
        return;
    SetXMLOriginal(lido);
    FAlertas += std::string(kAlertaAssinaturaLida) + kQuebra;
}

std::string NotaFiscal::CalcularNomeArquivoCompleto(std::string NomeArquivo, std::string PathArquivo) {
    if (NomeArquivo.empty()) {
        // The key becomes a file name: nothing but an access key may.
        const std::string id = NumID();
        if (!DigitosDeTamanho(id, 44)) throw EVIVaNFeException("ID Inválido. Impossível Salvar XML");
        NomeArquivo = id + "-nfe.xml";
    }
    if (NomeArquivo.find('/') != std::string::npos) return NomeArquivo;

    if (PathArquivo.empty()) {
        TArquivosConfNFe& arquivos = Configuracoes().Arquivos();
        const TDateTime data = arquivos.EmissaoPathNFe ? FNFe->Ide.dEmi : Agora();
        PathArquivo = arquivos.GetPathNFe(data, FNFe->Emit.CNPJCPF, FNFe->Ide.modelo);
    }
    return IncluirBarra(PathArquivo) + NomeArquivo;
}

bool NotaFiscal::GravarXML(const std::string& NomeArquivo, const std::string& PathArquivo) {
    if (FXMLOriginal.empty()) GerarXML();
    FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    return Componente().Gravar(FNomeArq, FXMLOriginal);
}

bool NotaFiscal::GravarTXT(const std::string& NomeArquivo, const std::string& PathArquivo) {
    FNomeArq = CalcularNomeArquivoCompleto(NomeArquivo, PathArquivo);
    const std::string txt = GerarTXT();
    const std::string arquivo = TrocarExtensao(FNomeArq, ".txt");
    const std::string pasta = PastaDe(arquivo);
    if (!pasta.empty()) GarantirPasta(pasta);
    GravarArquivo(arquivo, txt);
    return true;
}

bool NotaFiscal::GravarStream(std::stringstream& AStream) {
    if (FXMLOriginal.empty()) GerarXML();
    AStream.str(FXMLOriginal);
    AStream.clear();
    AStream.seekg(0);
    return true;
}

void NotaFiscal::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                             const std::vector<std::string>* sMensagem, bool EnviaPDF,
                             const std::vector<std::string>* sCC, const std::vector<std::string>* Anexos,
                             const std::vector<std::string>* sReplyTo) {
    TVIVaNFe& componente = Componente();
    if (!componente.MAIL()) throw EVIVaNFeException("Componente VIVaMail não associado");

    std::vector<std::string> anexos;
    if (Anexos) anexos = *Anexos;
    std::stringstream xml;
    GravarStream(xml);

    if (EnviaPDF) {
        if (TVIVaNFeDANFEClass* danfe = componente.DANFE()) {
            danfe->ImprimirDANFEPDF(FNFe.get());
            anexos.push_back(IncluirBarra(danfe->PathPDF()) + NumID() + "-nfe.pdf");
        }
    }
    componente.EnviarEmail(sPara, sAssunto, sMensagem, sCC, &anexos, &xml, NumID() + "-nfe.xml", sReplyTo);
}

// --- TNotasFiscais ---------------------------------------------------------

TNotasFiscais::TNotasFiscais(TVIVaComponent* AOwner) : FVIVaNFe(dynamic_cast<TVIVaNFe*>(AOwner)) {
    if (!FVIVaNFe) throw EVIVaNFeException("AOwner deve ser do tipo TVIVaNFe");
}

TNotasFiscais::~TNotasFiscais() = default;

TConfiguracoesNFe& TNotasFiscais::Configuracoes() const { return FVIVaNFe->Configuracoes(); }

NotaFiscal& TNotasFiscais::Add() {
    FItens.push_back(std::make_unique<NotaFiscal>(*this));
    return *FItens.back();
}

NotaFiscal& TNotasFiscais::Insert(int Index) {
    if (Index < 0 || Index > Count()) throw EListError(Index);
    auto nota = std::make_unique<NotaFiscal>(*this);
    NotaFiscal& r = *nota;
    FItens.insert(FItens.begin() + Index, std::move(nota));
    return r;
}

NotaFiscal& TNotasFiscais::Items(int Index) const {
    if (Index < 0 || Index >= Count()) throw EListError(Index);
    return *FItens[static_cast<size_t>(Index)];
}

void TNotasFiscais::Clear() { FItens.clear(); }

void TNotasFiscais::GerarNFe() {
    for (auto& n : FItens) n->GerarXML();
}

void TNotasFiscais::Assinar() {
    for (auto& n : FItens) n->Assinar();
}

void TNotasFiscais::Validar() {
    for (auto& n : FItens) n->Validar();
}

bool TNotasFiscais::VerificarAssinatura(std::string& Erros) {
    Erros.clear();
    if (FItens.empty()) {
        Erros = "Nenhuma NFe carregada";
        return false;
    }
    bool todas = true;
    for (auto& n : FItens) {
        if (n->VerificarAssinatura()) continue;
        todas = false;
        Erros += n->ErroValidacao() + kQuebra;
    }
    return todas;
}

bool TNotasFiscais::ValidarRegrasdeNegocios(std::string& Erros) {
    Erros.clear();
    bool todas = true;
    for (auto& n : FItens) {
        if (n->ValidarRegrasdeNegocios()) continue;
        todas = false;
        Erros += n->ErroRegrasdeNegocios() + kQuebra;
    }
    return todas;
}

void TNotasFiscais::ExigirDANFE() const {
    if (!FVIVaNFe->DANFE()) throw EVIVaNFeException("Componente DANFE não associado.");
}

void TNotasFiscais::Imprimir() {
    ExigirDANFE();
    FVIVaNFe->DANFE()->ImprimirDANFE(nullptr);
}

void TNotasFiscais::ImprimirCancelado() {
    ExigirDANFE();
    FVIVaNFe->DANFE()->ImprimirDANFECancelado(nullptr);
}

void TNotasFiscais::ImprimirResumido() {
    ExigirDANFE();
    FVIVaNFe->DANFE()->ImprimirDANFEResumido(nullptr);
}

void TNotasFiscais::ImprimirPDF() {
    ExigirDANFE();
    FVIVaNFe->DANFE()->ImprimirDANFEPDF(nullptr);
}

void TNotasFiscais::ImprimirResumidoPDF() {
    ExigirDANFE();
    FVIVaNFe->DANFE()->ImprimirDANFEResumidoPDF(nullptr);
}

namespace {

// The next place of a marker at or after a position that only grows: each
// marker is searched again only once the position has passed it, so the
// whole text is scanned once per marker.
class TProximaMarca {
  public:
    TProximaMarca(std::string_view texto, std::string_view marca) : FTexto(texto), FMarca(marca) {}
    std::size_t De(std::size_t de) {
        if (FPos != std::string_view::npos && (!FBuscada || FPos < de)) FPos = FTexto.find(FMarca, de);
        FBuscada = true;
        return FPos;
    }
    std::size_t Tamanho() const { return FMarca.size(); }

  private:
    std::string_view FTexto;
    std::string_view FMarca;
    std::size_t FPos = 0;
    bool FBuscada = false;
};

}  // namespace

bool TNotasFiscais::LoadFromString(const std::string& AXMLString, bool AGerarNFe) {
    ConferirUtf8Declarado(AXMLString);
    // Views into the caller's text: each document is copied once, into itself.
    const std::string_view texto = VistaSemDeclaracao(AXMLString);
    TProximaMarca fimNFe(texto, "</NFe>");
    TProximaMarca inicios[] = {{texto, "<NFe"}, {texto, "<nfeProc"}, {texto, "<procNFe"}};
    TProximaMarca envelopes[] = {{texto, "</nfeProc>"}, {texto, "</procNFe>"}};
    std::size_t ini = 0;
    for (;;) {
        while (ini < texto.size() && static_cast<unsigned char>(texto[ini]) <= ' ') ++ini;
        const std::size_t f = fimNFe.De(ini);
        if (f == std::string::npos) break;
        std::size_t fim = f + fimNFe.Tamanho();
        // A wrapper's end belongs to this document only when it comes before
        // the next document starts: otherwise a plain NFe followed by an
        // nfeProc would be read as one document and the second one lost.
        std::size_t proximo = std::string::npos;
        for (TProximaMarca& m : inicios) proximo = std::min(proximo, m.De(fim));
        std::size_t fimEnvelope = std::string::npos, tamanhoEnvelope = 0;
        for (TProximaMarca& m : envelopes) {
            const std::size_t p = m.De(fim);
            if (p < fimEnvelope) {
                fimEnvelope = p;
                tamanhoEnvelope = m.Tamanho();
            }
        }
        if (fimEnvelope != std::string::npos && fimEnvelope < proximo) fim = fimEnvelope + tamanhoEnvelope;

        NotaFiscal& nota = Add();
        nota.LerXML(texto.substr(ini, fim - ini));
        if (AGerarNFe) nota.GerarXMLDoLido();
        ini = fim;
    }
    return Count() > 0;
}

bool TNotasFiscais::LoadFromFile(const std::string& CaminhoArquivo, bool AGerarNFe) {
    const int antes = Count();
    const bool ok = LoadFromString(LerArquivoTexto(CaminhoArquivo), AGerarNFe);
    if (ok)
        for (int i = antes; i < Count(); ++i) Items(i).SetNomeArq(CaminhoArquivo);
    return ok;
}

bool TNotasFiscais::LoadFromStream(std::istream& AStream, bool AGerarNFe) {
    AStream.clear();
    AStream.seekg(0);
    const std::string bytes{std::istreambuf_iterator<char>(AStream), std::istreambuf_iterator<char>()};
    return LoadFromString(TextoParaUtf8(bytes), AGerarNFe);
}

bool TNotasFiscais::LoadFromIni(const std::string& AIniString) {
    Add().LerArqIni(AIniString);
    return Count() > 0;
}

std::string TNotasFiscais::GerarIni() {
    return FItens.empty() ? std::string() : FItens.front()->GerarNFeIni();
}

bool TNotasFiscais::GravarXML(const std::string& APathNomeArquivo) {
    const std::string nome = NomeDe(APathNomeArquivo), pasta = PastaDe(APathNomeArquivo);
    for (auto& n : FItens)
        if (!n->GravarXML(nome, pasta)) return false;
    return true;
}

bool TNotasFiscais::GravarTXT(const std::string& APathNomeArquivo) {
    std::vector<std::string> entradas;
    for (auto& n : FItens) entradas.push_back(n->GerarTXT());
    if (entradas.empty()) return false;

    std::string texto = "NOTA FISCAL|" + std::to_string(Count()) + kQuebra;
    for (const auto& e : entradas) {
        if (e.empty()) continue;
        texto += e;
        if (!TerminaCom(e, "\n")) texto += kQuebra;
    }
    const std::string arquivo =
        APathNomeArquivo.empty() ? Configuracoes().Arquivos().PathSalvar() + "NFe.TXT" : APathNomeArquivo;
    const std::string pasta = PastaDe(arquivo);
    if (!pasta.empty()) GarantirPasta(pasta);
    GravarArquivo(arquivo, texto);
    return true;
}

}  // namespace pdv
