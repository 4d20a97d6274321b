// The NFC-e QR code and consultation address, and the contingency key: the
// texts the tax authority publishes, built from a document's values.
#include "fiscal_core/chave_acesso.h"
#include "fiscal_core/estados_uf.h"
#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/viva_validador.h"
#include "nfe_model/pcn_nfe.h"
#include "nfe_services/viva_nfe.h"
#include "platform/codificacao.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

const char* const kModeloNFCe = "NFCe";

// "0.00" with a point, as the XML writer writes vNF and vICMS.
std::string ValorQRCode(const Currency& valor) {
    return SubstituirTexto(FormatarNumero("0.00", valor), ",", ".");
}

// The hex form of a text's bytes; lower case in the states whose readers
// were published that way.
std::string HexQRCode(const std::string& texto, int CUF) {
    const bool minusculas = CUF == 35 || CUF == 41 || CUF == 50;
    return ParaHex(texto, !minusculas);
}

// The IdCSC as an integer, 0 when it is none.
long long NumeroIdCSC(const std::string& IdCSC) {
    const std::string t = Trim(IdCSC);
    if (t.empty() || t.size() > 18 || !ContemSoDigitos(t)) return 0;
    return std::stoll(t);
}

// Cents of an amount, the half cent to the even one.
long long CentavosParaPar(const Currency& valor) {
    const long long bruto = valor.Raw();  // ten-thousandths
    long long q = bruto / 100, r = bruto % 100;
    if (r < 0) {
        r = -r;
        if (r > 50 || (r == 50 && q % 2 != 0)) --q;
    } else if (r > 50 || (r == 50 && q % 2 != 0)) {
        ++q;
    }
    return q;
}

}  // namespace

TpcnVersaoQrCode TVIVaNFe::AjustarVersaoQRCode(TpcnVersaoQrCode AVersaoQRCode, TpcnVersaoDF AVersaoXML) {
    if (AVersaoXML != TpcnVersaoDF::ve400) return TpcnVersaoQrCode::veqr000;
    return AVersaoQRCode == TpcnVersaoQrCode::veqr200 ? TpcnVersaoQrCode::veqr200 : TpcnVersaoQrCode::veqr100;
}

std::string TVIVaNFe::GetURLQRCode(int CUF, TpcnTipoAmbiente TipoAmbiente, const std::string& AChaveNFe,
                                   const std::string& Destinatario, TDateTime DataHoraEmissao,
                                   const Currency& ValorTotalNF, const Currency& ValorTotalICMS,
                                   const std::string& DigestValue, double Versao) {
    // No code is made up in its place: a QR code hashed with anything else
    // would not be accepted, and a code built into the program is a secret
    // known to everyone.
    const std::string& csc = Configuracoes().Geral().CSC();
    if (csc.empty()) throw EVIVaNFeException("CSC não informado para a emissão de NFC-e");

    bool ok = false;
    const TpcnVersaoQrCode versao =
        AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, NumeroParaVersaoDF(ok, Versao));
    const std::string base = LerURLDeParams(kModeloNFCe, SiglaUFPorCodigo(CUF), TipoAmbiente, "URL-QRCode",
                                            VersaoQrCodeParaNumero(versao));
    const std::string chave = ExtrairDigitos(AChaveNFe);
    const std::string ambiente = TipoAmbienteParaTexto(TipoAmbiente);
    const std::string digestHex = HexQRCode(DigestValue, CUF);
    const long long idToken = NumeroIdCSC(Configuracoes().Geral().IdCSC());

    std::string parametros, token;
    if (versao == TpcnVersaoQrCode::veqr200) {
        parametros = chave + "|2|" + ambiente + "|";
        if (TipoEmissaoDaChave(chave) == 9) {
            const std::string dia = FormatDateTime("dd", DataHoraEmissao);
            parametros += dia + "|" + ValorQRCode(ValorTotalNF) + "|" + digestHex + "|";
        }
        token = std::to_string(idToken);
    } else {
        const std::string dhEmi =
            FormatarDataHoraXML(DataHoraEmissao) + FusoHorarioDaUF(UFCodigoParaSigla(CUF), DataHoraEmissao);
        const std::string destinatario = Trim(Destinatario);
        parametros = "chNFe=" + chave + "&nVersao=100&tpAmb=" + ambiente;
        if (!destinatario.empty()) parametros += "&cDest=" + destinatario;
        parametros += "&dhEmi=" + HexQRCode(dhEmi, CUF) + "&vNF=" + ValorQRCode(ValorTotalNF) +
                      "&vICMS=" + ValorQRCode(ValorTotalICMS) + "&digVal=" + digestHex + "&cIdToken=";
        token = Int64ComZeros(idToken, 6);
    }

    // The hashed text holds the CSC: it goes nowhere but into the digest.
    std::string segredo = parametros + token + csc;
    const std::string hash = ParaHex(SHA1(segredo), true);
    std::fill(segredo.begin(), segredo.end(), '\0');

    if (versao == TpcnVersaoQrCode::veqr200) {
        const std::string separador = base.find("?p=") != std::string::npos ? "" : "?p=";
        return base + separador + parametros + token + "|" + hash;
    }
    const std::string separador = base.find('?') != std::string::npos ? "&" : "?";
    return base + separador + parametros + token + "&cHashQRCode=" + hash;
}

std::string TVIVaNFe::GetURLConsultaNFCe(int CUF, TpcnTipoAmbiente TipoAmbiente, double Versao) {
    bool ok = false;
    const TpcnVersaoQrCode versao =
        AjustarVersaoQRCode(Configuracoes().Geral().VersaoQRCode, NumeroParaVersaoDF(ok, Versao));
    return LerURLDeParams(kModeloNFCe, SiglaUFPorCodigo(CUF), TipoAmbiente, "URL-ConsultaNFCe",
                          VersaoQrCodeParaNumero(versao));
}

std::string TVIVaNFe::GerarChaveContingencia(const TNFe& FNFe) {
    const bool exterior = FNFe.Dest.EnderDest.UF == "EX";

    std::string chave;
    if (exterior) {
        chave = "99";
    } else {
        const int cMun =
            FNFe.Ide.tpNF == TpcnTipoNFe::tnSaida ? FNFe.Dest.EnderDest.cMun : FNFe.Emit.EnderEmit.cMun;
        chave = std::to_string(cMun).substr(0, 2);
    }

    switch (FNFe.Ide.tpEmis) {
        case TpcnTipoEmissao::teContingencia:
        case TpcnTipoEmissao::teFSDA:
        case TpcnTipoEmissao::teSVCAN:
        case TpcnTipoEmissao::teSVCRS:
            chave += TipoEmissaoParaTexto(FNFe.Ide.tpEmis);
            break;
        default:
            chave += "0";
    }

    chave += exterior ? std::string(14, '0') : CompletarAEsquerda(Trim(FNFe.Dest.CNPJCPF), 14, U'0');

    std::string centavos = std::to_string(CentavosParaPar(FNFe.Total.ICMSTot.vNF));
    centavos =
        centavos.size() > 14 ? centavos.substr(centavos.size() - 14) : CompletarAEsquerda(centavos, 14, U'0');
    chave += centavos;

    chave += FNFe.Total.ICMSTot.vICMS.Raw() != 0 ? "1" : "2";
    chave += FNFe.Total.ICMSTot.vST.Raw() != 0 ? "1" : "2";
    chave += FormatDateTime("dd", FNFe.Ide.dEmi);

    // Weights 2 to 9 from the right; a text short of digits gets 0.
    const std::string digitos = ExtrairDigitos(chave);
    chave += digitos.size() < 35 ? std::string("0") : CalcularDigitoMod11(digitos);
    return chave;
}

}  // namespace pdv
