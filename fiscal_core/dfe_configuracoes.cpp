/*
 * Holds the settings of a fiscal-document component in four groups and keeps the component's
 * certificate facade in step with them. Setters store a value and, for settings the facade also
 * holds, pass it on at once; without an owner they only store. The groups are made together at
 * first use, and copying, saving and loading run through them in a fixed order. INI keys go either
 * to the shared "DFe" section or to the tree's own section, and the latter are skipped while its
 * name is empty. The folder group also builds and creates the path a document is saved in, with
 * fallbacks from the owner.
 */
#include "fiscal_core/dfe_configuracoes.h"

#include <stdexcept>

#include "fiscal_core/estados_uf.h"
#include "fiscal_core/fuso_horario.h"
#include "fiscal_core/recursos_dfe.h"
#include "fiscal_core/viva_dfe.h"
#include "platform/arquivos.h"
#include "platform/codificacao.h"
#include "platform/formatar_numero.h"
#include "platform/recursos.h"
#include "platform/relogio.h"
#include "platform/segredo.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The facade of the tree's component, or none.
TDFeSSL* Facade(TConfiguracoes& c) { return c.Owner() ? &c.Owner()->SSL() : nullptr; }

// Reads an enum stored as its ordinal. Only 0 to quantos - 1 is accepted, so the cast cannot yield
// a value outside that range: with quantos 4, a stored 3 is taken, while 4 or -1 leaves atual in
// place. An absent key also gives atual, as it is the default.
template <class E>
E LerOrdinal(TCustomIniFile& ini, const std::string& secao, const char* chave, E atual, int quantos) {
    const int v = ini.ReadInteger(secao, chave, static_cast<int>(atual));
    return v >= 0 && v < quantos ? static_cast<E>(v) : atual;
}

}  // namespace

// The ordinal indexes the table directly, so the names must stay in the enum's order and a new
// element needs its name here.
std::string NomeTagOrdenacaoPath(TTagOrdenacaoPath t) {
    static const char* const nomes[] = {"(nenhum)", "CNPJ", "Modelo", "Data", "Literal"};
    return nomes[Ordinal(t)];
}

// --- general ------------------------------------------------------------

TGeralConf::TGeralConf(TConfiguracoes& AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}

// The facade is asked first: if it raises, neither the field nor SSLLib changes. The other two
// provider setters follow the same order.
void TGeralConf::SetSSLCryptLib(TSSLCryptLib v) {
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetSSLCryptLib(v);
    FSSLCryptLib = v;
    RecalcularSSLLib();
}

void TGeralConf::SetSSLHttpLib(TSSLHttpLib v) {
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetSSLHttpLib(v);
    FSSLHttpLib = v;
    RecalcularSSLLib();
}

void TGeralConf::SetSSLXmlSignLib(TSSLXmlSignLib v) {
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetSSLXmlSignLib(v);
    FSSLXmlSignLib = v;
    RecalcularSSLLib();
}

// Derives the combination's name from the three choices, the reverse of the table in SetSSLLib.
// The two must agree, or a combination set by name would be renamed by the next single setter. A
// trio that matches no entry becomes libCustom, for example cryOpenSSL with httpWinHttp and
// xsXmlSec.
void TGeralConf::RecalcularSSLLib() {
    // Off while SetSSLLib changes the three one by one, when the trio passes through mixtures that
    // are not the requested combination.
    if (!FPermiteRecalcular) return;
    using C = TSSLCryptLib;
    using H = TSSLHttpLib;
    using X = TSSLXmlSignLib;
    const auto e = [&](C c, H h, X x) {
        return FSSLCryptLib == c && FSSLHttpLib == h && FSSLXmlSignLib == x;
    };
    if (e(C::cryOpenSSL, H::httpOpenSSL, X::xsXmlSec))
        FSSLLib = TSSLLib::libOpenSSL;
    else if (e(C::cryNone, H::httpNone, X::xsNone))
        FSSLLib = TSSLLib::libNone;
    else if (e(C::cryCapicom, H::httpWinINet, X::xsMsXmlCapicom))
        FSSLLib = TSSLLib::libCapicom;
    else if (e(C::cryCapicom, H::httpIndy, X::xsMsXmlCapicom))
        FSSLLib = TSSLLib::libCapicomSoap;
    else if (e(C::cryWinCrypt, H::httpWinHttp, X::xsLibXml2))
        FSSLLib = TSSLLib::libWinCrypt;
    else
        FSSLLib = TSSLLib::libCustom;
}

// Applies a named combination through the single setters, so the facade receives each choice. If
// one of them raises, SSLLib keeps its old value, recalculation is switched on again and the
// exception goes on to the caller; choices accepted before that point remain set.
void TGeralConf::SetSSLLib(TSSLLib v) {
    using C = TSSLCryptLib;
    using H = TSSLHttpLib;
    using X = TSSLXmlSignLib;
    struct Trio {
        C c;
        H h;
        X x;
    };
    FPermiteRecalcular = false;
    try {
        const auto definir = [&](Trio t) {
            SetSSLCryptLib(t.c);
            SetSSLHttpLib(t.h);
            SetSSLXmlSignLib(t.x);
        };
        switch (v) {
            case TSSLLib::libNone:
                definir({C::cryNone, H::httpNone, X::xsNone});
                break;
            case TSSLLib::libOpenSSL:
                definir({C::cryOpenSSL, H::httpOpenSSL, X::xsXmlSec});
                break;
            case TSSLLib::libCapicom:
                definir({C::cryCapicom, H::httpWinINet, X::xsMsXmlCapicom});
                break;
            case TSSLLib::libCapicomSoap:
                definir({C::cryCapicom, H::httpIndy, X::xsMsXmlCapicom});
                break;
            case TSSLLib::libWinCrypt:
                definir({C::cryWinCrypt, H::httpWinHttp, X::xsLibXml2});
                break;
            // Custom names no trio, so the current choices stay and only the name changes, until a
            // single setter recalculates it.
            case TSSLLib::libCustom:
                break;
        }
        // Stored only after the three setters have succeeded, which is what keeps the old name on
        // failure.
        FSSLLib = v;
    } catch (...) {
        FPermiteRecalcular = true;
        throw;
    }
    FPermiteRecalcular = true;
}

// Goes through the layout text of the enum instead of its ordinal, because the two numberings
// differ: teNormal is the first code, 1. Text that is not a number gives 0.
int TGeralConf::FormaEmissaoCodigo() const {
    return static_cast<int>(TextoParaInteiro(TipoEmissaoParaTexto(FormaEmissao)).value_or(0));
}

// One mark anywhere in the stored mask is enough to keep it: "Erro: %MSG%" is returned as it
// stands, while "Erro" or an empty mask gives the default. The stored text itself is not changed.
std::string TGeralConf::FormatoAlerta() const {
    for (const char* marca : {"%TAGNIVEL%", "%TAG%", "%ID%", "%MSG%", "%DESCRICAO%"})
        if (FFormatoAlerta.find(marca) != std::string::npos) return FFormatoAlerta;
    return kFormatoAlertaPadrao;
}

// The named combination goes first and the single choices after it. For a named source they repeat
// the same trio; for libCustom, where the first call sets no provider, they are what carries the
// choices over, and the last one recalculates the name.
void TGeralConf::Assign(const TGeralConf& De) {
    SetSSLLib(De.SSLLib());
    SetSSLCryptLib(De.SSLCryptLib());
    SetSSLHttpLib(De.SSLHttpLib());
    SetSSLXmlSignLib(De.SSLXmlSignLib());
    FormaEmissao = De.FormaEmissao;
    Salvar = De.Salvar;
    ExibirErroSchema = De.ExibirErroSchema;
    SetFormatoAlerta(De.FormatoAlerta());
    RetirarAcentos = De.RetirarAcentos;
    RetirarEspacos = De.RetirarEspacos;
    IdentarXML = De.IdentarXML;
    ValidarDigest = De.ValidarDigest;
}

// SSLLib is not written, since loading the three choices derives it again. The provider keys sit
// in the shared section and are written even when the tree has no section of its own.
void TGeralConf::GravarIni(TCustomIniFile& AIni) const {
    AIni.WriteInteger("DFe", "SSLCryptLib", Ordinal(FSSLCryptLib));
    AIni.WriteInteger("DFe", "SSLHttpLib", Ordinal(FSSLHttpLib));
    AIni.WriteInteger("DFe", "SSLXmlSignLib", Ordinal(FSSLXmlSignLib));
    const std::string& s = fpConfiguracoes.SessaoIni();
    if (s.empty()) return;
    AIni.WriteInteger(s, "FormaEmissao", Ordinal(FormaEmissao));
    AIni.WriteBool(s, "SalvarGer", Salvar);
    AIni.WriteBool(s, "ExibirErroSchema", ExibirErroSchema);
    AIni.WriteString(s, "FormatoAlerta", FormatoAlerta());
    AIni.WriteBool(s, "RetirarAcentos", RetirarAcentos);
    AIni.WriteBool(s, "RetirarEspacos", RetirarEspacos);
    AIni.WriteBool(s, "IdentarXML", IdentarXML);
    AIni.WriteBool(s, "ValidarDigest", ValidarDigest);
}

// Current values serve as defaults, so an absent key changes nothing. The limits 4, 5 and 5 are
// the numbers of ordinals accepted for each provider enum and must follow the enums if those grow.
void TGeralConf::LerIni(TCustomIniFile& AIni) {
    SetSSLCryptLib(LerOrdinal(AIni, "DFe", "SSLCryptLib", FSSLCryptLib, 4));
    SetSSLHttpLib(LerOrdinal(AIni, "DFe", "SSLHttpLib", FSSLHttpLib, 5));
    SetSSLXmlSignLib(LerOrdinal(AIni, "DFe", "SSLXmlSignLib", FSSLXmlSignLib, 5));
    const std::string& s = fpConfiguracoes.SessaoIni();
    if (s.empty()) return;
    // An ordinal outside the enum gives no element, and the current form of emission stays.
    if (auto e =
            ElementoPorOrdinal<TpcnTipoEmissao>(AIni.ReadInteger(s, "FormaEmissao", Ordinal(FormaEmissao))))
        FormaEmissao = *e;
    Salvar = AIni.ReadBool(s, "SalvarGer", Salvar);
    ExibirErroSchema = AIni.ReadBool(s, "ExibirErroSchema", ExibirErroSchema);
    SetFormatoAlerta(AIni.ReadString(s, "FormatoAlerta", FFormatoAlerta));
    RetirarAcentos = AIni.ReadBool(s, "RetirarAcentos", RetirarAcentos);
    RetirarEspacos = AIni.ReadBool(s, "RetirarEspacos", RetirarEspacos);
    IdentarXML = AIni.ReadBool(s, "IdentarXML", IdentarXML);
    ValidarDigest = AIni.ReadBool(s, "ValidarDigest", ValidarDigest);
}

// --- web services -------------------------------------------------------

TWebServicesConf::TWebServicesConf(TConfiguracoes& AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}

// Abbreviation and numeric code change together or not at all, so UF and UFCodigo always name the
// same state. Both are taken from the table entry, not from the argument.
void TWebServicesConf::SetUF(const std::string& v) {
    if (const TEstadoUF* e = EstadoPorSigla(v)) {
        FUF = e->sigla;
        FUFCodigo = e->codigo;
    }
}

int TWebServicesConf::AmbienteCodigo() const {
    return static_cast<int>(TextoParaInteiro(TipoAmbienteParaTexto(Ambiente)).value_or(0));
}

// An unchanged value returns early and is not sent to the facade again; the setters below work the
// same way.
void TWebServicesConf::SetProxyHost(const std::string& v) {
    if (v == FProxyHost) return;
    FProxyHost = v;
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetProxyHost(v);
}

void TWebServicesConf::SetProxyPort(const std::string& v) {
    if (v == FProxyPort) return;
    FProxyPort = v;
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetProxyPort(v);
}

void TWebServicesConf::SetProxyUser(const std::string& v) {
    if (v == FProxyUser) return;
    FProxyUser = v;
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetProxyUser(v);
}

void TWebServicesConf::SetProxyPass(const std::string& v) {
    // Besides saving a call, this test covers v being a reference to FProxyPass itself, which
    // would otherwise be erased below before it is copied.
    if (v == FProxyPass) return;
    // The old password is erased before the assignment, which may release its buffer or overwrite
    // only part of it.
    ApagarTexto(FProxyPass);
    FProxyPass = v;
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetProxyPass(v);
}

void TWebServicesConf::SetTimeOut(int v) {
    if (v == FTimeOut) return;
    FTimeOut = v;
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetTimeOut(v);
}

void TWebServicesConf::SetTimeOutPorThread(bool v) {
    if (v == FTimeOutPorThread) return;
    FTimeOutPorThread = v;
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetTimeOutPorThread(v);
}

void TWebServicesConf::SetSSLType(TSSLType v) {
    if (v == FSSLType) return;
    FSSLType = v;
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetSSLType(v);
}

// A missing file is no error here: the empty result tells LerParams to turn to the built-in table.
std::vector<std::string> TWebServicesConf::LerTabelaDoArquivo() {
    const std::string arq = fpConfiguracoes.Arquivos().IniServicos();
    if (arq.empty() || !ArquivoExiste(arq)) return {};
    return DividirLinhas(LerArquivoTexto(arq));
}

std::vector<std::string> TWebServicesConf::LerTabelaDoRecurso() {
    // Must come before LerRecurso, which looks the table up by name among the registered
    // resources.
    RegistrarRecursosDFe();
    return DividirLinhas(LerRecurso(ResourceName));
}

// Both sources are virtual, so a derived group can replace either one. Params is assigned only
// once a source has been read, so an exception from the built-in table leaves the former lines in
// place.
void TWebServicesConf::LerParams() {
    std::vector<std::string> linhas = LerTabelaDoArquivo();
    if (linhas.empty()) linhas = LerTabelaDoRecurso();
    Params = std::move(linhas);
}

// Values the facade holds go through the setters, so they reach this tree's facade and not only
// its fields. Copying ResourceName also changes the default that TArquivosConf::IniServicos builds
// from it.
void TWebServicesConf::Assign(const TWebServicesConf& De) {
    ResourceName = De.ResourceName;
    Visualizar = De.Visualizar;
    SetUF(De.UF());
    Ambiente = De.Ambiente;
    SetProxyHost(De.ProxyHost());
    SetProxyPort(De.ProxyPort());
    SetProxyUser(De.ProxyUser());
    SetProxyPass(De.ProxyPass());
    AguardarConsultaRet = De.AguardarConsultaRet;
    SetTentativas(De.Tentativas());
    SetIntervaloTentativas(De.IntervaloTentativas());
    AjustaAguardaConsultaRet = De.AjustaAguardaConsultaRet;
    Salvar = De.Salvar;
    QuebradeLinha = De.QuebradeLinha;
    SetSSLType(De.SSLType());
    SetTimeOut(De.TimeOut());
    SetTimeOutPorThread(De.TimeOutPorThread());
    Params = De.Params;
    TimeZoneConf.Assign(De.TimeZoneConf);
}

// State, time zone and proxy are shared by the document kinds; the rest belongs to the tree's own
// section. Params and ResourceName are not saved, so the endpoint table has to be loaded
// separately.
void TWebServicesConf::GravarIni(TCustomIniFile& AIni) const {
    AIni.WriteString("DFe", "UF", FUF);
    AIni.WriteInteger("DFe", "TimeZone.Modo", Ordinal(TimeZoneConf.ModoDeteccao()));
    AIni.WriteString("DFe", "TimeZone.Str", TimeZoneConf.TimeZoneStr());
    AIni.WriteString("DFe", "Proxy.Host", FProxyHost);
    AIni.WriteString("DFe", "Proxy.Port", FProxyPort);
    AIni.WriteString("DFe", "Proxy.User", FProxyUser);
    // Written in the form ProtegerSegredo gives; LerIni must undo it with the matching
    // DesprotegerSegredo.
    AIni.WriteString("DFe", "Proxy.Pass", ProtegerSegredo(FProxyPass));
    const std::string& s = fpConfiguracoes.SessaoIni();
    if (s.empty()) return;
    AIni.WriteInteger(s, "Ambiente", Ordinal(Ambiente));
    AIni.WriteBool(s, "SalvarWS", Salvar);
    AIni.WriteInteger(s, "Timeout", FTimeOut);
    AIni.WriteBool(s, "TimeoutPorThread", FTimeOutPorThread);
    AIni.WriteBool(s, "Visualizar", Visualizar);
    AIni.WriteBool(s, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
    AIni.WriteInteger(s, "AguardarConsultaRet", static_cast<int>(AguardarConsultaRet));
    AIni.WriteInteger(s, "IntervaloTentativas", static_cast<int>(FIntervaloTentativas));
    AIni.WriteInteger(s, "Tentativas", FTentativas);
    AIni.WriteInteger(s, "SSLType", static_cast<int>(FSSLType));
    AIni.WriteString(s, "QuebradeLinha", QuebradeLinha);
}

void TWebServicesConf::LerIni(TCustomIniFile& AIni) {
    SetUF(AIni.ReadString("DFe", "UF", FUF));
    TimeZoneConf.DefinirModoDeteccao(
        LerOrdinal(AIni, "DFe", "TimeZone.Modo", TimeZoneConf.ModoDeteccao(), 3));
    // The zone text is taken only in manual mode, so the mode has to be set first. In the other
    // modes the stored text is ignored.
    if (TimeZoneConf.ModoDeteccao() == TTimeZoneModoDeteccao::tzManual)
        TimeZoneConf.DefinirTimeZoneStr(AIni.ReadString("DFe", "TimeZone.Str", TimeZoneConf.TimeZoneStr()));
    SetProxyHost(AIni.ReadString("DFe", "Proxy.Host", FProxyHost));
    SetProxyPort(AIni.ReadString("DFe", "Proxy.Port", FProxyPort));
    SetProxyUser(AIni.ReadString("DFe", "Proxy.User", FProxyUser));
    SetProxyPass(DesprotegerSegredo(AIni.ReadString("DFe", "Proxy.Pass", "")));
    const std::string& s = fpConfiguracoes.SessaoIni();
    if (s.empty()) return;
    if (auto e = ElementoPorOrdinal<TpcnTipoAmbiente>(AIni.ReadInteger(s, "Ambiente", Ordinal(Ambiente))))
        Ambiente = *e;
    Salvar = AIni.ReadBool(s, "SalvarWS", Salvar);
    SetTimeOut(AIni.ReadInteger(s, "Timeout", FTimeOut));
    SetTimeOutPorThread(AIni.ReadBool(s, "TimeoutPorThread", FTimeOutPorThread));
    Visualizar = AIni.ReadBool(s, "Visualizar", Visualizar);
    AjustaAguardaConsultaRet = AIni.ReadBool(s, "AjustaAguardaConsultaRet", AjustaAguardaConsultaRet);
    const int aguardar = AIni.ReadInteger(s, "AguardarConsultaRet", static_cast<int>(AguardarConsultaRet));
    // A negative number is dropped before the cast, as -1 would turn into the largest unsigned
    // value and make the wait enormous.
    if (aguardar >= 0) AguardarConsultaRet = static_cast<unsigned>(aguardar);
    const int intervalo = AIni.ReadInteger(s, "IntervaloTentativas", static_cast<int>(FIntervaloTentativas));
    // Here a negative becomes 0, which the setter then raises to its minimum: -5 in the file ends
    // as 1000 ms.
    SetIntervaloTentativas(intervalo < 0 ? 0 : static_cast<unsigned>(intervalo));
    SetTentativas(AIni.ReadInteger(s, "Tentativas", FTentativas));
    SetSSLType(LerOrdinal(AIni, s, "SSLType", FSSLType, 7));
    QuebradeLinha = AIni.ReadString(s, "QuebradeLinha", QuebradeLinha);
}

// --- certificate --------------------------------------------------------

TCertificadosConf::TCertificadosConf(TConfiguracoes& AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}

void TCertificadosConf::SetArquivoPFX(const std::string& v) {
    if (v == FArquivoPFX) return;
    FArquivoPFX = v;
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetArquivoPFX(v);
}

void TCertificadosConf::SetDadosPFX(const std::string& v) {
    if (v == FDadosPFX) return;
    // As with the proxy password, the old content is erased first, and the equality test above
    // keeps v from being the very string that is erased.
    ApagarTexto(FDadosPFX);
    FDadosPFX = v;
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetDadosPFX(v);
}

// The comparison uses the text as given, but the field and the facade get the normalized form: "ab
// 12" is stored and forwarded as "AB12". Giving "ab 12" again therefore goes through once more
// with the same result.
void TCertificadosConf::SetNumeroSerie(const std::string& v) {
    if (v == FNumeroSerie) return;
    FNumeroSerie = NormalizarNumeroSerie(v);
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetNumeroSerie(FNumeroSerie);
}

// The password is kept in FSenha, not as a plain field, and goes on to the facade only when
// Definir returns true.
void TCertificadosConf::SetSenha(const std::string& v) {
    if (!FSenha.Definir(v)) return;
    if (auto* ssl = Facade(fpConfiguracoes)) ssl->SetSenha(v);
}

void TCertificadosConf::Assign(const TCertificadosConf& De) {
    SetDadosPFX(De.DadosPFX());
    std::string senha = De.Senha();
    SetSenha(senha);
    // Senha() returns a plain copy, so the local is erased as soon as it has been used; GravarIni
    // and LerIni do the same with theirs.
    ApagarTexto(senha);
    SetNumeroSerie(De.NumeroSerie());
    SetArquivoPFX(De.ArquivoPFX());
    VerificarValidade = De.VerificarValidade;
}

void TCertificadosConf::GravarIni(TCustomIniFile& AIni) const {
    AIni.WriteString("DFe", "ArquivoPFX", FArquivoPFX);
    // The certificate data is binary and may hold line breaks or zero bytes, which an INI line
    // cannot carry, hence Base64.
    AIni.WriteString("DFe", "DadosPFX", Base64Encode(FDadosPFX));
    AIni.WriteString("DFe", "NumeroSerie", FNumeroSerie);
    std::string senha = Senha();
    AIni.WriteString("DFe", "Senha", ProtegerSegredo(senha));
    ApagarTexto(senha);
    AIni.WriteBool("DFe", "VerificarValidade", VerificarValidade);
}

void TCertificadosConf::LerIni(TCustomIniFile& AIni) {
    SetArquivoPFX(AIni.ReadString("DFe", "ArquivoPFX", FArquivoPFX));
    // Data and password are touched only when their key exists, so a file without them leaves the
    // certificate already set as it is.
    if (AIni.ValueExists("DFe", "DadosPFX"))
        SetDadosPFX(Base64Decode(AIni.ReadString("DFe", "DadosPFX", "")));
    SetNumeroSerie(AIni.ReadString("DFe", "NumeroSerie", FNumeroSerie));
    if (AIni.ValueExists("DFe", "Senha")) {
        std::string senha = DesprotegerSegredo(AIni.ReadString("DFe", "Senha", ""));
        SetSenha(senha);
        ApagarTexto(senha);
    }
    VerificarValidade = AIni.ReadBool("DFe", "VerificarValidade", VerificarValidade);
}

// --- files and folders --------------------------------------------------

TArquivosConf::TArquivosConf(TConfiguracoes& AConfiguracoes) : fpConfiguracoes(AConfiguracoes) {}

// Resolves a folder setting and writes the result back into valor, which is why the two path
// fields are mutable and change under const getters. "/dados/docs " becomes "/dados/docs/"; a
// blank one becomes the default below PathApp. The default is appended directly, so PathApp has to
// end with its separator.
std::string TArquivosConf::PastaComPadrao(std::string& valor, const char* padrao) {
    std::string v = Trim(valor);
    if (v.empty()) v = PathApp() + padrao;
    valor = IncluirBarra(v);
    return valor;
}

std::string TArquivosConf::PathSalvar() const { return PastaComPadrao(FPathSalvar, "Docs"); }

std::string TArquivosConf::PathSchemas() const { return PastaComPadrao(FPathSchemas, "Schemas"); }

// Unlike the folders, the default is not stored back, so it follows later changes of ResourceName
// until a name is set explicitly.
std::string TArquivosConf::IniServicos() const {
    if (!FIniServicos.empty()) return FIniServicos;
    return PathApp() + fpConfiguracoes.WebServices().ResourceName + ".ini";
}

// Together with SetSepararPorDia this keeps one rule: day folders exist only inside month folders.
// The fields should therefore change only through these setters.
void TArquivosConf::SetSepararPorMes(bool v) {
    FSepararPorMes = v;
    if (!v) FSepararPorDia = false;
}

void TArquivosConf::SetSepararPorDia(bool v) {
    FSepararPorDia = v;
    if (v) FSepararPorMes = true;
}

// Starts from APath or the default folder and appends one part per entry of OrdenacaoPath, in that
// order. The caller gets the path even when the folder could not be created.
std::string TArquivosConf::GetPath(const std::string& APath, const std::string& ALiteral,
                                   const std::string& CNPJ, TDateTime Data, const std::string& ModeloDescr) {
    std::string path = APath.empty() ? PathSalvar() : APath;
    // The list is derived only while empty. Once filled, turning on another kind of sub-folder
    // adds nothing until the list is cleared, though the year, month and day switches are still
    // read on each call by an existing date entry. A list filled in beforehand sets its own order.
    if (OrdenacaoPath.Empty()) {
        if (SepararPorCNPJ) OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opCNPJ;
        if (SepararPorModelo) OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opModelo;
        if (SepararPorAno || FSepararPorMes || FSepararPorDia)
            OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opData;
        if (AdicionarLiteral) OrdenacaoPath.Add().Item = TTagOrdenacaoPath::opLiteral;
    }
    // The separator goes in front of each part, so the result does not end with one after a part
    // has been added.
    const auto mais = [&](const std::string& x) { path = IncluirBarra(path) + x; };
    for (const auto& item : OrdenacaoPath) {
        switch (item.Item) {
            case TTagOrdenacaoPath::opCNPJ: {
                // Only digits are used, since the "/" in a formatted CNPJ would open another
                // folder level. Without digits in the argument the certificate's CNPJ is tried, if
                // there is an owner, and if that is empty too the level is left out.
                std::string x = ExtrairDigitos(CNPJ);
                if (x.empty() && fpConfiguracoes.Owner())
                    x = ExtrairDigitos(fpConfiguracoes.Owner()->SSL().CertCNPJ());
                if (!x.empty()) mais(x);
                break;
            }
            case TTagOrdenacaoPath::opModelo: {
                std::string x = ModeloDescr;
                if (x.empty() && fpConfiguracoes.Owner()) x = fpConfiguracoes.Owner()->GetNomeModeloDFe();
                mais(x);
                break;
            }
            case TTagOrdenacaoPath::opData: {
                // An empty date means the current moment, so the same call can give another folder
                // on another day.
                const TDateTime d = Data.Vazio() ? Agora() : Data;
                if (SepararPorAno) mais(FormatDateTime("yyyy", d));
                if (FSepararPorMes) {
                    // With a year folder above it the month needs two digits, giving yyyy/mm/dd;
                    // without one the year joins the month, giving yyyymm/dd, so that equal months
                    // of different years stay apart.
                    mais(FormatDateTime(SepararPorAno ? "mm" : "yyyymm", d));
                    if (FSepararPorDia) mais(FormatDateTime("dd", d));
                }
                break;
            }
            case TTagOrdenacaoPath::opLiteral:
                // Keeps the literal from being doubled when the caller's folder already ends with
                // it: "/docs/NFe" with "NFe" stays as it is.
                if (!ALiteral.empty() && !TerminaCom(path, ALiteral)) mais(ALiteral);
                break;
            case TTagOrdenacaoPath::opNenhum:
                break;
        }
    }
    // A folder that cannot be made shows when a file is saved into it.
    try {
        GarantirPasta(path);
    } catch (const std::exception&) {
    }
    return path;
}

// The getters return resolved values, so a default of the source arrives here as an explicit path.
// IniServicos in particular no longer follows this tree's ResourceName afterwards.
void TArquivosConf::Assign(const TArquivosConf& De) {
    SetPathSalvar(De.PathSalvar());
    SetPathSchemas(De.PathSchemas());
    SetIniServicos(De.IniServicos());
    Salvar = De.Salvar;
    AdicionarLiteral = De.AdicionarLiteral;
    SepararPorCNPJ = De.SepararPorCNPJ;
    SepararPorModelo = De.SepararPorModelo;
    SepararPorAno = De.SepararPorAno;
    SetSepararPorMes(De.SepararPorMes());
    SetSepararPorDia(De.SepararPorDia());
    // The order is replaced as a whole, empty included, in which case the next GetPath derives it
    // from the switches just copied.
    OrdenacaoPath.Clear();
    for (const auto& item : De.OrdenacaoPath) OrdenacaoPath.Add() = item;
}

// All keys lie in the tree's own section, so nothing is written without one. OrdenacaoPath is not
// saved; after loading into a fresh tree it is derived from the switches.
void TArquivosConf::GravarIni(TCustomIniFile& AIni) const {
    const std::string& s = fpConfiguracoes.SessaoIni();
    if (s.empty()) return;
    AIni.WriteString(s, "PathSalvar", PathSalvar());
    AIni.WriteString(s, "PathSchemas", PathSchemas());
    AIni.WriteString(s, "IniServicos", IniServicos());
    AIni.WriteBool(s, "SalvarArq", Salvar);
    AIni.WriteBool(s, "AdicionarLiteral", AdicionarLiteral);
    AIni.WriteBool(s, "SepararPorCNPJ", SepararPorCNPJ);
    AIni.WriteBool(s, "SepararPorModelo", SepararPorModelo);
    AIni.WriteBool(s, "SepararPorAno", SepararPorAno);
    AIni.WriteBool(s, "SepararPorMes", FSepararPorMes);
    AIni.WriteBool(s, "SepararPorDia", FSepararPorDia);
}

void TArquivosConf::LerIni(TCustomIniFile& AIni) {
    const std::string& s = fpConfiguracoes.SessaoIni();
    if (s.empty()) return;
    SetPathSalvar(AIni.ReadString(s, "PathSalvar", PathSalvar()));
    SetPathSchemas(AIni.ReadString(s, "PathSchemas", PathSchemas()));
    SetIniServicos(AIni.ReadString(s, "IniServicos", IniServicos()));
    Salvar = AIni.ReadBool(s, "SalvarArq", Salvar);
    AdicionarLiteral = AIni.ReadBool(s, "AdicionarLiteral", AdicionarLiteral);
    SepararPorCNPJ = AIni.ReadBool(s, "SepararPorCNPJ", SepararPorCNPJ);
    SepararPorModelo = AIni.ReadBool(s, "SepararPorModelo", SepararPorModelo);
    SepararPorAno = AIni.ReadBool(s, "SepararPorAno", SepararPorAno);
    // Month before day, because clearing the month clears the day: with month 0 and no day key the
    // day ends off. A day of 1 turns the month on again, even if the file says month 0.
    SetSepararPorMes(AIni.ReadBool(s, "SepararPorMes", FSepararPorMes));
    SetSepararPorDia(AIni.ReadBool(s, "SepararPorDia", FSepararPorDia));
}

// --- the tree -----------------------------------------------------------

TConfiguracoes::TConfiguracoes(TVIVaComponent* AOwner) {
    // No owner is allowed and gives a tree that only stores values, useful as a source for Assign.
    // A component of another class is refused here, as the groups need its facade.
    if (AOwner) {
        FOwner = dynamic_cast<TVIVaDFe*>(AOwner);
        if (!FOwner) throw DOREvEZaRererevoz("Owner de TConfiguracoes deve ser do tipo TVIVaDFe");
    }
}

TConfiguracoes::~TConfiguracoes() = default;

std::unique_ptr<TGeralConf> TConfiguracoes::CriarGeral() { return std::make_unique<TGeralConf>(*this); }
std::unique_ptr<TWebServicesConf> TConfiguracoes::CriarWebServices() {
    return std::make_unique<TWebServicesConf>(*this);
}
std::unique_ptr<TCertificadosConf> TConfiguracoes::CriarCertificados() {
    return std::make_unique<TCertificadosConf>(*this);
}
std::unique_ptr<TArquivosConf> TConfiguracoes::CriarArquivos() {
    return std::make_unique<TArquivosConf>(*this);
}

// Creation waits for first use because virtual calls in the base constructor would not reach a
// derived tree's Criar... operations. FArquivos is made last, so its presence proves that all four
// exist.
void TConfiguracoes::GarantirGrupos() const {
    if (FArquivos) return;
    // Reached when a group under construction asks for one that is not made yet. Without the flag
    // this would recurse without end; a group made earlier can be used, as its accessor finds it
    // and does not come here.
    if (FCriandoGrupos) throw std::logic_error("TConfiguracoes: grupo usado antes de ser criado");
    FCriandoGrupos = true;
    // The accessors are const, but the groups keep a non-const reference to the tree, which
    // therefore has to outlive them.
    auto* self = const_cast<TConfiguracoes*>(this);
    try {
        FGeral = self->CriarGeral();
        FWebServices = self->CriarWebServices();
        FCertificados = self->CriarCertificados();
        FArquivos = self->CriarArquivos();
    } catch (...) {
        // Cleared so that a later access can try again; the retry makes all the groups anew,
        // starting with Geral.
        FCriandoGrupos = false;
        throw;
    }
    FCriandoGrupos = false;
}

TGeralConf& TConfiguracoes::Geral() const {
    if (!FGeral) GarantirGrupos();
    return *FGeral;
}

TWebServicesConf& TConfiguracoes::WebServices() const {
    if (!FWebServices) GarantirGrupos();
    return *FWebServices;
}

TCertificadosConf& TConfiguracoes::Certificados() const {
    if (!FCertificados) GarantirGrupos();
    return *FCertificados;
}

TArquivosConf& TConfiguracoes::Arquivos() const {
    if (!FArquivos) GarantirGrupos();
    return *FArquivos;
}

// Copies the groups only: the owner and the INI section name stay those of this tree, so the
// copied settings reach its own facade.
void TConfiguracoes::Assign(const TConfiguracoes& De) {
    Geral().Assign(De.Geral());
    WebServices().Assign(De.WebServices());
    Certificados().Assign(De.Certificados());
    Arquivos().Assign(De.Arquivos());
}

void TConfiguracoes::GravarIni(TCustomIniFile& AIni) const {
    Geral().GravarIni(AIni);
    WebServices().GravarIni(AIni);
    Certificados().GravarIni(AIni);
    Arquivos().GravarIni(AIni);
}

// Params is not refreshed here, even when the file names another services table; that takes a call
// to WebServices().LerParams() afterwards.
void TConfiguracoes::LerIni(TCustomIniFile& AIni) {
    Geral().LerIni(AIni);
    WebServices().LerIni(AIni);
    Certificados().LerIni(AIni);
    Arquivos().LerIni(AIni);
}

// Unlike TWebServicesConf::LerParams there is no fall back to the built-in table: a missing file
// raises and the current Params stay.
void TConfiguracoes::LerParams(const std::string& NomeArqParams) {
    if (!ArquivoExiste(NomeArqParams))
        throw DOREvEZaRererevoz("Arquivo de Parâmetro não encontrado: " + NomeArqParams);
    WebServices().Params = DividirLinhas(LerArquivoTexto(NomeArqParams));
}

}  // namespace pdv
