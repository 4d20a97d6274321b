/*
 * Loads the configured certificate through the CAPICOM objects, on top of what the Windows
 * provider's class has already loaded. The certificate comes from the system store by serial
 * number or from a PFX file; its data is then copied to the shared certificate record and the
 * certificate itself placed in a memory store. Choosing one in the dialog only sets the serial
 * number and runs the same load.
 */
#include "fiscal_core/dfe_capicom.h"

#include "fiscal_core/dfe_ssl.h"
#include "platform/codificacao.h"
#include "platform/com.h"
#include "platform/texto.h"

namespace pdv {

namespace {

[[noreturn]] void Levantar(const std::string& msg) { throw DOREvEZaRererevoz(msg); }

}  // namespace

TDFeCapicom::TDFeCapicom(TDFeSSL* ADFeSSL) : TDFeWinCrypt(ADFeSSL) {}

// The qualified name fixes which version runs, as a destructor does not dispatch to classes
// derived from this one.
TDFeCapicom::~TDFeCapicom() { TDFeCapicom::DescarregarCertificado(); }

void TDFeCapicom::CarregarCertificado() {
    TDFeWinCrypt::CarregarCertificado();
    // The base load comes first, and the flag is lowered until everything below has succeeded: an
    // exception on the way leaves the certificate marked as not read.
    FpCertificadoLido = false;
    // A named object, so it lives until the load returns and not just for this statement.
    const TUsoCOM com;
    if (com.Resultado() == E_FAIL) Levantar("Erro ao inicializar biblioteca COM");

    const int local = static_cast<int>(FpDFeSSL->StoreLocation());
    // The serial number has priority: when it is set, a configured PFX file is not looked at.
    if (!FpDFeSSL->NumeroSerie().empty()) {
        capicom::TStore store;
        store.Open(local, FpDFeSSL->StoreName(), capicom::CAPICOM_STORE_OPEN_READ_ONLY);
        for (int i = 1; i <= store.Count(); ++i) {
            if (store.Item(i)->SerialNumber() == FpDFeSSL->NumeroSerie()) {
                // The first match wins. The pointer is shared, so the certificate outlives the
                // closing of this local store.
                FCertificado = store.Item(i);
                break;
            }
        }
        store.Close();
    } else if (FpDFeSSL->ArquivoPFX().empty()) {
        if (FpDFeSSL->DadosPFX().empty())
            Levantar("Número de Série do Certificado Digital não especificado !");
        // PFX data held in memory is refused with a message of its own, to tell it apart from a
        // configuration that names no certificate at all.
        Levantar(
            "TDFeCapicom não suporta carga de Certificado por DadosPFX.\r\n"
            "Utilize \"NumeroSerie\" ou \"ArquivoPFX\"");
    } else {
        auto cert = std::make_shared<capicom::TCertificado>();
        cert->Load(FpDFeSSL->ArquivoPFX(), *Senha(), capicom::CAPICOM_KEY_STORAGE_DEFAULT,
                   FpDFeSSL->StoreLocation() == TSSLStoreLocation::slLocalMachine
                       ? capicom::CAPICOM_LOCAL_MACHINE_KEY
                       : capicom::CAPICOM_CURRENT_USER_KEY);
        FCertificado = std::move(cert);
    }
    if (!FCertificado) Levantar("Certificado Digital não encontrado!");

    // Refreshed over the Windows provider's data: ThumbPrint and DERBase64 stay.
    FpDadosCertificado.SetNumeroSerie(FCertificado->SerialNumber());
    FpDadosCertificado.SetSubjectName(FCertificado->SubjectName());
    // The subject, just written, is the preferred source; the extensions are searched only when it
    // left no document number.
    if (FpDadosCertificado.CNPJ().empty()) FpDadosCertificado.SetCNPJ(CNPJDasExtensoesCapicom());
    FpDadosCertificado.SetDataVenc(FCertificado->ValidToDate());
    FpDadosCertificado.SetIssuerName(FCertificado->IssuerName());
    // This also refuses a certificate without a private key, since PrivateKey raises an error for
    // one.
    FpDadosCertificado.SetTipo(FCertificado->PrivateKey().IsHardwareDevice ? TSSLTipoCertificado::tpcA3
                                                                           : TSSLTipoCertificado::tpcA1);

    auto store = std::make_shared<capicom::TStore>();
    store->Open(capicom::CAPICOM_MEMORY_STORE, "VIVaStore", capicom::CAPICOM_STORE_OPEN_READ_ONLY);
    store->Add(FCertificado);
    FCertStoreMem = std::move(store);
    FpCertificadoLido = true;
}

void TDFeCapicom::DescarregarCertificado() {
    TDFeWinCrypt::DescarregarCertificado();
    FCertificado.reset();
    // Closed before the reference is dropped, so that anyone still sharing the store sees it empty
    // and closed.
    if (FCertStoreMem) FCertStoreMem->Close();
    FCertStoreMem.reset();
}

std::string TDFeCapicom::SelecionarCertificado() {
    capicom::TStore store;
    store.Open(static_cast<int>(FpDFeSSL->StoreLocation()), FpDFeSSL->StoreName(),
               capicom::CAPICOM_STORE_OPEN_READ_ONLY);
    const auto escolhidos = store.Select("Certificado(s) Digital(is) disponível(is)",
                                         "Selecione o Certificado Digital para uso no aplicativo", false);
    // A cancel leaves the configured serial number and the loaded certificate as they were.
    if (escolhidos.empty()) return {};
    // Set before the load, which then takes its serial number branch and finds the chosen
    // certificate in the same store.
    FpDFeSSL->SetNumeroSerie(escolhidos.front()->SerialNumber());
    CarregarCertificado();
    return FpDadosCertificado.NumeroSerie();
}

std::string TDFeCapicom::CNPJDasExtensoesCapicom() {
    std::string resultado;
    if (!FCertificado) return resultado;
    // Extensions are counted from 1, and the search stops at the first one that yields digits.
    for (int i = 1; resultado.empty() && i <= FCertificado->ExtensionsCount(); ++i) {
        const std::string texto = FCertificado->Extension(i).EncodedDataFormatado;
        if (texto.find("2.16.76.1.3.3") == std::string::npos) continue;
        for (const auto& linha : DividirLinhas(texto)) {
            // The extension's text also holds headings and other names, so the OID is sought again
            // line by line.
            if (linha.find("2.16.76.1.3.3") == std::string::npos) continue;
            const auto igual = linha.find('=');
            const std::string hex =
                SubstituirTexto(igual == std::string::npos ? "" : linha.substr(igual + 1), " ", "");
            std::string bytes;
            // Two hex characters make one byte, and a last one without a partner is left out. A
            // pair that is not hex becomes a space, which the digit extraction drops.
            for (size_t p = 0; p + 1 < hex.size(); p += 2) {
                const int a = ValorHex(hex[p]), b = ValorHex(hex[p + 1]);
                bytes += (a < 0 || b < 0) ? ' ' : static_cast<char>(a * 16 + b);
            }
            // The DER tag and length come along with the value: "04 02 31 32" decodes to two
            // control characters and "12", of which only "12" remains.
            resultado = ExtrairDigitos(bytes);
            break;
        }
    }
    return resultado;
}

}  // namespace pdv
