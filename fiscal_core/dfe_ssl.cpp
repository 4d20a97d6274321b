/*
 * Holds the settings and hands each operation to one of three replaceable providers: certificate
 * and hashing, HTTP transport, XML signing. Providers get a pointer back to this object and can
 * read the settings through it, so changing the PFX file, PFX data, serial or password also
 * unloads a certificate already loaded. Around the provider calls the code checks arguments, keeps
 * the XML declaration through signing and bounds the wait for an answer. A send loads the
 * certificate first if one is wanted, then posts under the process-wide lock or polls a send
 * thread. The initial providers are the base classes, so the libraries have to be chosen before
 * real work.
 */
#include "fiscal_core/dfe_ssl.h"

#include <fstream>
#include <sstream>

#include "fiscal_core/dfe_capicom.h"
#include "fiscal_core/dfe_http_indy.h"
#include "fiscal_core/dfe_http_open_ssl.h"
#include "fiscal_core/dfe_http_win_http.h"
#include "fiscal_core/dfe_open_ssl.h"
#include "fiscal_core/dfe_send_thread.h"
#include "fiscal_core/dfe_ssl_xml_sign_libxml2.h"
#include "fiscal_core/dfe_ssl_xml_sign_ms_xml_capicom.h"
#include "fiscal_core/dfe_win_crypt.h"
#include "fiscal_core/senha_embaralhada.h"
#include "fiscal_core/texto_xml.h"
#include "fiscal_core/viva_validador.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// cryNone and unlisted values get the base class, so the facade has a provider to call even before
// a library is chosen.
std::unique_ptr<TDFeSSLCryptClass> NovoCrypt(TSSLCryptLib lib, TDFeSSL* ssl) {
    switch (lib) {
        case TSSLCryptLib::cryOpenSSL:
            return std::make_unique<TDFeOpenSSL>(ssl);
        case TSSLCryptLib::cryWinCrypt:
            return std::make_unique<TDFeWinCrypt>(ssl);
        case TSSLCryptLib::cryCapicom:
            return std::make_unique<TDFeCapicom>(ssl);
        default:
            return std::make_unique<TDFeSSLCryptClass>(ssl);
    }
}

// The transports and the XML signers; every other choice gets the base
// class.
std::unique_ptr<TDFeSSLHttpClass> NovoHttp(TSSLHttpLib lib, TDFeSSL* ssl) {
    switch (lib) {
        // Both Windows choices share one transport class.
        case TSSLHttpLib::httpWinINet:
        case TSSLHttpLib::httpWinHttp:
            return std::make_unique<TDFeHttpWinHttp>(ssl);
        case TSSLHttpLib::httpOpenSSL:
            return std::make_unique<TDFeHttpOpenSSL>(ssl);
        case TSSLHttpLib::httpIndy:
            return std::make_unique<TDFeHttpIndy>(ssl);
        default:
            return std::make_unique<TDFeSSLHttpClass>(ssl);
    }
}

std::unique_ptr<TDFeSSLXmlSignClass> NovoXmlSign(TSSLXmlSignLib lib, TDFeSSL* ssl) {
    switch (lib) {
        case TSSLXmlSignLib::xsLibXml2:
            return std::make_unique<TDFeSSLXmlSignLibXml2>(ssl);
        case TSSLXmlSignLib::xsMsXml:
            return std::make_unique<TDFeSSLXmlSignMsXml>(ssl);
        case TSSLXmlSignLib::xsMsXmlCapicom:
            return std::make_unique<TDFeSSLXmlSignMsXmlCapicom>(ssl);
        default:
            return std::make_unique<TDFeSSLXmlSignClass>(ssl);
    }
}

// {"a", "b"} becomes "a\r\nb\r\n", six bytes. An empty list becomes an empty text, which the hash
// methods reject as an empty stream.
std::string TextoDaLista(const std::vector<std::string>& lista) {
    std::string t;
    for (const auto& l : lista) t += l + "\r\n";
    return t;
}

}  // namespace

TDFeSSL::TDFeSSL() { Clear(); }

TDFeSSL::~TDFeSSL() {
    // Unloaded here, while the settings the provider may read through its back pointer still
    // exist.
    if (FSSLCryptClass) FSSLCryptClass->DescarregarCertificado();
    ApagarSenha();
}

void TDFeSSL::ApagarSenha() { FSenha.Limpar(); }

// Also serves as the constructor's body. The new base-class providers replace the old ones, so a
// loaded certificate goes with its provider. The AntesDeAssinar handler is kept.
void TDFeSSL::Clear() {
    FArquivoPFX.clear();
    ApagarTexto(FDadosPFX);
    FNameSpaceURI.clear();
    FNumeroSerie.clear();
    FProxyHost.clear();
    ApagarTexto(FProxyPass);
    FProxyPort.clear();
    FProxyUser.clear();
    ApagarSenha();
    FSSLCryptLib = TSSLCryptLib::cryNone;
    FSSLHttpLib = TSSLHttpLib::httpNone;
    FSSLXmlSignLib = TSSLXmlSignLib::xsNone;
    FTimeOut = 5000;
    FTimeOutPorThread = false;
    FSSLType = TSSLType::LT_all;
    FSSLDgst = TSSLDgst::dgstSHA1;
    FStoreLocation = TSSLStoreLocation::slCurrentUser;
    FStoreName = "My";
    FUseCertificateHTTP = true;
    FSSLCryptClass = std::make_unique<TDFeSSLCryptClass>(this);
    FSSLHttpClass = std::make_unique<TDFeSSLHttpClass>(this);
    FSSLXmlSignClass = std::make_unique<TDFeSSLXmlSignClass>(this);
}

// --- writers ---------------------------------------------------------------

void TDFeSSL::SetSSLCryptLib(TSSLCryptLib v) {
    if (v == FSSLCryptLib) return;
    // The old provider is destroyed before the new one is built, so two never exist together. Its
    // loaded certificate goes with it, while setting the same library again returns above and
    // keeps the certificate.
    FSSLCryptClass.reset();
    FSSLCryptClass = NovoCrypt(v, this);
    FSSLCryptLib = v;
}

void TDFeSSL::SetSSLHttpLib(TSSLHttpLib v) {
    if (v == FSSLHttpLib) return;
    // Stored first: the transport reads it.
    FSSLHttpLib = v;
    FSSLHttpClass.reset();
    FSSLHttpClass = NovoHttp(v, this);
}

void TDFeSSL::SetSSLXmlSignLib(TSSLXmlSignLib v) {
    if (v == FSSLXmlSignLib) return;
    // Raised before anything is reset, so the current signer and library choice stay in force.
    if (v == TSSLXmlSignLib::xsXmlSec)
        throw DOREvEZaRererevoz(
            "Suporte a \"xsXmlSec\" foi desativado por compilação {$DEFINE DFE_SEM_OPENSSL} ou {$DEFINE "
            "DFE_SEM_XMLSEC}");
    FSSLXmlSignClass.reset();
    FSSLXmlSignClass = NovoXmlSign(v, this);
    FSSLXmlSignLib = v;
}

// A new path drops PFX data held in memory, so data from the earlier source cannot be used with
// it. The same path again changes nothing and keeps the loaded certificate.
void TDFeSSL::SetArquivoPFX(const std::string& v) {
    if (v == FArquivoPFX) return;
    FArquivoPFX = v;
    ApagarTexto(FDadosPFX);
    if (CertificadoLido()) DescarregarCertificado();
}

void TDFeSSL::SetDadosPFX(const std::string& v) {
    if (v == FDadosPFX) return;
    // The old data is erased before the new is copied in. If v refers to FDadosPFX itself, the
    // comparison above has already returned, so the erase cannot destroy the input. The file path
    // is left as it was.
    ApagarTexto(FDadosPFX);
    FDadosPFX = v;
    if (CertificadoLido()) DescarregarCertificado();
}

std::string NormalizarNumeroSerie(const std::string& v) {
    std::string s;
    for (char c : v)
        if (c != ' ') s += c;
    return Trim(MaiusculasPt(s));
}

void TDFeSSL::SetNumeroSerie(const std::string& v) {
    // The comparison uses the normalized form: with "0A1B" stored, setting "0a 1b" is no change
    // and does not unload the certificate.
    const std::string s = NormalizarNumeroSerie(v);
    if (s == FNumeroSerie) return;
    FNumeroSerie = s;
    ApagarTexto(FDadosPFX);
    if (CertificadoLido()) DescarregarCertificado();
}

std::string TDFeSSL::Senha() const { return FSenha.Valor(); }

void TDFeSSL::SetSenha(const std::string& v) {
    // Definir has to stay the first operand: with the order reversed, the password would not be
    // stored while no certificate is loaded.
    if (FSenha.Definir(v) && CertificadoLido()) DescarregarCertificado();
}

// --- signing and validation ---------------------------------------------

std::string TDFeSSL::Assinar(const std::string& ConteudoXML, const std::string& docElement,
                             const std::string& infElement, const std::string& SignatureNode,
                             const std::string& SelectionNamespaces, const std::string& IdSignature,
                             const std::string& IdAttr) {
    // Signers may drop or rewrite the XML declaration, so a UTF-8 one is cut out here and put back
    // after signing. For <?xml version="1.0" encoding="UTF-8"?> at the start, ini is 0 and fim is
    // 36, which gives the 38 characters up to and including "?>".
    std::string declaracao;
    if (XMLDeclaraUTF8(ConteudoXML)) {
        const size_t ini = ConteudoXML.find("<?");
        const size_t fim = ConteudoXML.find("?>", ini == std::string::npos ? 0 : ini);
        if (ini != std::string::npos && fim != std::string::npos)
            declaracao = ConteudoXML.substr(ini, fim + 2 - ini);
    }

    // The handler works on a copy, and comparing it with the original tells whether it signed. A
    // changed copy is returned exactly as the handler left it: neither the provider nor the
    // declaration step below runs.
    if (AntesDeAssinar) {
        std::string copia = ConteudoXML;
        AntesDeAssinar(copia, docElement, infElement, SignatureNode, SelectionNamespaces, IdSignature);
        if (copia != ConteudoXML) return copia;
    }

    std::string r = FSSLXmlSignClass->Assinar(ConteudoXML, docElement, infElement, SignatureNode,
                                              SelectionNamespaces, IdSignature, IdAttr);
    // Without a declaration in the signed text the saved one goes in front; a different one is
    // replaced in place. An input with no UTF-8 declaration leaves the signer's output untouched.
    if (!declaracao.empty()) {
        const size_t ini = r.find("<?xml");
        const size_t fim = ini == std::string::npos ? std::string::npos : r.find("?>", ini);
        if (ini == std::string::npos || fim == std::string::npos) {
            r = declaracao + r;
        } else {
            const std::string atual = r.substr(ini, fim + 2 - ini);
            if (atual != declaracao) r.replace(ini, atual.size(), declaracao);
        }
    }
    return r;
}

bool TDFeSSL::Validar(const std::string& ConteudoXML, const std::string& ArqSchema, std::string& MsgErro) {
    // Cleared before the checks, so a raise does not leave the message of an earlier call behind.
    MsgErro.clear();
    if (ArqSchema.empty()) throw DOREvEZaRererevoz("Arquivo de Schema não especificado");
    if (!ArquivoExiste(ArqSchema)) throw DOREvEZaRererevoz("Arquivo \r\n" + ArqSchema + "\r\nNão encontrado");
    return FSSLXmlSignClass->Validar(ConteudoXML, ArqSchema, MsgErro);
}

bool TDFeSSL::VerificarAssinatura(const std::string& ConteudoXML, std::string& MsgErro,
                                  const std::string& infElement, const std::string& SignatureNode,
                                  const std::string& SelectionNamespaces, const std::string& IdSignature,
                                  const std::string& IdAttr) {
    MsgErro.clear();
    return FSSLXmlSignClass->VerificarAssinatura(ConteudoXML, MsgErro, infElement, SignatureNode,
                                                 SelectionNamespaces, IdSignature, IdAttr);
}

// --- sending -----------------------------------------------------------------

std::string TDFeSSL::Enviar(std::string& ConteudoXML, const std::string& AURL, const std::string& ASoapAction,
                            const std::string& AMimeType) {
    // Done on the caller's thread before any lock is taken. A failure to load the certificate
    // therefore reaches the caller, whereas an exception inside the send thread is swallowed, and
    // other posts do not wait while the certificate loads.
    if (FUseCertificateHTTP) CarregarCertificadoSeNecessario();
    // SOAP 1.2 carries the action as the "action" parameter of the content
    // type; the transports still send the SOAPAction header too. A content
    // type given by the caller goes as it is.
    std::string mime = AMimeType;
    if (mime.empty()) {
        mime = "application/soap+xml; charset=utf-8";
        if (!ASoapAction.empty()) mime += "; action=\"" + ASoapAction + "\"";
    }

    // On this path the call blocks until the transport returns, and the transport's own exceptions
    // reach the caller.
    if (!FTimeOutPorThread) {
        std::lock_guard<std::mutex> trava(TravaEnvioDFe());
        return FSSLHttpClass->Enviar(ConteudoXML, AURL, ASoapAction, mime);
    }

    // The deadline counts whole seconds: 5999 ms waits 5 s, below 1000 ms
    // there is no wait.
    const int64_t prazo = TickMs() + (FTimeOut / 1000) * int64_t{1000};
    // The deadline is already running, so time the thread spends queued behind another post counts
    // against it.
    TDFeSendThread envio(this, *FSSLHttpClass, ConteudoXML, AURL, ASoapAction, mime);
    std::string r = envio.Response();
    // Polls every 50 ms, so 5000 ms allows about 100 polls. An empty text means no answer yet, so
    // a failed post or an empty answer also waits out the deadline and ends as a time-out.
    while (r.empty() && TickMs() < prazo) {
        Dormir(50);
        r = envio.Response();
    }
    // r is already a copy, so an answer that arrives from here on is ignored even when r is empty.
    envio.Abort();
    if (r.empty()) throw DOREvEZaRererevoz("Timeout - Não foi possível obter a resposta do servidor");
    return r;
}

// --- hashing -------------------------------------------------------------------

std::string TDFeSSL::CalcHash(std::istream* AStream, TSSLDgst Digest, TSSLHashOutput ModoSaida, bool Assina) {
    if (!AStream) throw DOREvEZaRererevoz("Stream inválido");
    // A stream read to its end carries failure flags that would make the seek fail, so they are
    // cleared first. tellg gives 0 for an empty stream and -1 on failure, and both raise. The
    // position stays at the end, which is where the provider receives the stream.
    AStream->clear();
    AStream->seekg(0, std::ios::end);
    if (AStream->tellg() <= 0) throw DOREvEZaRererevoz("Stream vazio");
    std::string r = FSSLCryptClass->CalcHash(*AStream, Digest, Assina);
    // The provider returns raw bytes and only the text form is chosen here: bytes 0F A0 give
    // "0FA0" as hex and "D6A=" as Base64.
    switch (ModoSaida) {
        case TSSLHashOutput::outHexa:
            return ParaHex(r, true);
        case TSSLHashOutput::outBase64:
            return Trim(Base64Encode(r));
        case TSSLHashOutput::outBinary:
            break;
    }
    return r;
}

std::string TDFeSSL::CalcHash(const std::string& BinaryString, TSSLDgst Digest, TSSLHashOutput ModoSaida,
                              bool Assina) {
    // An empty string becomes an empty stream and raises "Stream vazio" instead of giving the
    // digest of no data.
    std::istringstream s(BinaryString);
    return CalcHash(&s, Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                              TSSLHashOutput ModoSaida, bool Assina) {
    return CalcHash(TextoDaLista(AStringList), Digest, ModoSaida, Assina);
}

std::string TDFeSSL::CalcHashArquivo(const std::string& NomeArquivo, TSSLDgst Digest,
                                     TSSLHashOutput ModoSaida, bool Assina) {
    // Binary mode keeps CR LF bytes as they are in the file. A file that cannot be opened is
    // passed on as null and raises "Stream inválido", while an existing empty file raises "Stream
    // vazio".
    std::ifstream in(NomeArquivo, std::ios::binary);
    return CalcHash(in ? &in : nullptr, Digest, ModoSaida, Assina);
}

// Applies the same stream checks as CalcHash before it looks at Hash, so an empty stream is
// reported ahead of an empty hash.
bool TDFeSSL::ValidarHash(std::istream* AStream, TSSLDgst Digest, const std::string& Hash, bool Assinado) {
    if (!AStream) throw DOREvEZaRererevoz("Stream inválido");
    AStream->clear();
    AStream->seekg(0, std::ios::end);
    if (AStream->tellg() <= 0) throw DOREvEZaRererevoz("Stream vazio");
    if (Hash.empty()) throw DOREvEZaRererevoz("Hash vazio");
    return FSSLCryptClass->ValidarHash(*AStream, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const std::string& BinaryString, TSSLDgst Digest, const std::string& Hash,
                          bool Assinado) {
    std::istringstream s(BinaryString);
    return ValidarHash(&s, Digest, Hash, Assinado);
}

bool TDFeSSL::ValidarHash(const std::vector<std::string>& AStringList, TSSLDgst Digest,
                          const std::string& Hash, bool Assinado) {
    // Joins the lines exactly as CalcHash does; a change to the line ending on one side only would
    // make every list hash fail.
    return ValidarHash(TextoDaLista(AStringList), Digest, Hash, Assinado);
}

std::string TDFeSSL::CalcHMAC(const std::string& BinaryString, const std::string& AKey, TSSLDgst Digest) {
    // The pads must be as long as the digest's input block: 64 bytes for most digests here, 128
    // for SHA-512 and 16 for MD2.
    size_t bloco = 64;
    if (Digest == TSSLDgst::dgstSHA512)
        bloco = 128;
    else if (Digest == TSSLDgst::dgstMD2)
        bloco = 16;
    // A key longer than the block is replaced by its raw digest; one of exactly the block size is
    // used as it is. With SHA-256, a 100-byte key becomes 32 bytes.
    std::string chave = AKey.size() > bloco ? CalcHash(AKey, Digest, TSSLHashOutput::outBinary) : AKey;
    std::string ipad(bloco, '\x36'), opad(bloco, '\x5C');
    // Positions past the key's end keep the plain pad byte, the same as padding the key with
    // zeros: after a 32-byte key, bytes 32 to 63 stay 36 and 5C hex.
    for (size_t i = 0; i < chave.size(); ++i) {
        ipad[i] = static_cast<char>(ipad[i] ^ chave[i]);
        opad[i] = static_cast<char>(opad[i] ^ chave[i]);
    }
    ApagarTexto(chave);
    // The pad comes before the message, so the hashed text is not empty and an empty BinaryString
    // works here. The inner digest has to stay raw, since the outer one covers its bytes.
    const std::string interno = CalcHash(ipad + BinaryString, Digest, TSSLHashOutput::outBinary);
    return CalcHash(opad + interno, Digest, TSSLHashOutput::outBinary);
}

// --- certificate -----------------------------------------------------------------

void TDFeSSL::CarregarCertificado() { FSSLCryptClass->CarregarCertificado(); }
void TDFeSSL::CarregarCertificadoSeNecessario() { FSSLCryptClass->CarregarCertificadoSeNecessario(); }
void TDFeSSL::DescarregarCertificado() { FSSLCryptClass->DescarregarCertificado(); }
void TDFeSSL::LerCertificadosStore() { FSSLCryptClass->LerCertificadosStore(); }

std::string TDFeSSL::SelecionarCertificado() {
    std::string serie = FSSLCryptClass->SelecionarCertificado();
    // Loads without asking whether one is loaded, because a certificate from an earlier choice may
    // still be in place.
    if (!serie.empty()) FSSLCryptClass->CarregarCertificado();
    return serie;
}

bool TDFeSSL::CarregarCertificadoPublico(const std::string& DadosX509Base64) {
    // Unloading comes first, so an empty argument returns false with no certificate left loaded.
    DescarregarCertificado();
    if (DadosX509Base64.empty()) return false;
    return FSSLCryptClass->CarregarCertificadoPublico(DadosX509Base64);
}

void TDFeSSL::ValidarCNPJCertificado(const std::string& CNPJDocumento) {
    const std::string doc = ExtrairDigitos(CNPJDocumento);
    // Only a document with 14 digits is compared; any other length returns without touching the
    // certificate. The next step may load it, and a certificate without a 14-digit CNPJ also ends
    // the check.
    if (doc.size() != 14) return;
    const std::string cert = ExtrairDigitos(CertCNPJ());
    if (cert.size() != 14) return;
    const std::string erro = ChecarCNPJ(doc);
    if (!erro.empty()) throw DOREvEZaRererevoz("Erro CNPJ Documento: " + erro);
    // The first eight digits identify the company and the next four the branch. Branch 0002 can
    // therefore use the certificate of branch 0001 when those eight digits match.
    if (doc.substr(0, 8) != cert.substr(0, 8))
        throw DOREvEZaRererevoz("O CNPJ do Documento é diferente do CNPJ do Certificado Digital");
}

}  // namespace pdv
