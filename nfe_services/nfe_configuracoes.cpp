/*
 * Keeps the NF-e settings, moves them to and from an INI file and derives the folders where
 * documents, voidings, events and downloads go. The tree creates its own general and file groups
 * through two factory methods, and each group reaches back to it through fpConfiguracoes for the
 * section name. Assign, GravarIni and LerIni let the base class do its part first and then handle
 * the NF-e fields, so a new setting has to be added to all three. The folder methods choose a base
 * folder and a literal and leave the rest of the path to GetPath.
 */
#include "nfe_services/nfe_configuracoes.h"

#include "fiscal_core/viva_dfe.h"
#include "platform/arquivos.h"
#include "platform/enumerado.h"
#include "platform/formatar_numero.h"
#include "platform/segredo.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The element stored as an ordinal; the current one when the key is absent
// or the number is no element.
template <class E>
E LerOrdinalIni(TCustomIniFile& ini, const std::string& secao, const char* chave, E atual) {
    // The current ordinal is the default of the read, so an absent key converts back to the
    // current element, while value_or covers a stored number that no element has.
    return ElementoPorOrdinal<E>(ini.ReadInteger(secao, chave, Ordinal(atual))).value_or(atual);
}

// Works byte by byte, so an accented letter in UTF-8 is dropped whole, not replaced by its plain
// form: "Pão & Cia 2" gives "PoCia2". A name without ASCII letters or digits gives an empty text.
std::string SoLetrasEDigitosAscii(const std::string& s) {
    std::string r;
    for (const char c : s)
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) r += c;
    return r;
}

}  // namespace

// --- general ------------------------------------------------------------

TGeralConfNFe::TGeralConfNFe(TConfiguracoes& AConfiguracoes) : TGeralConf(AConfiguracoes) {}

// The numeric code is derived here and nowhere else, so FModeloDF must be changed through this
// method for the two to agree; 55 stands in when the model's text is not a number.
void TGeralConfNFe::DefinirModeloDF(TpcnModeloDF AValue) {
    FModeloDF = AValue;
    FModeloDFCodigo = static_cast<int>(TextoParaInteiro(ModeloDFParaTexto(AValue)).value_or(55));
}

// Pads to six digits: "12" becomes "000012", and "abc" or "-5" becomes "000000". The early return
// also keeps an id that was never set empty: LerIni passes the current value back when the key is
// absent, and without the test that empty text would turn into "000000".
void TGeralConfNFe::DefinirIdCSC(const std::string& AValue) {
    if (AValue == FIdCSC) return;
    // An identifier is never negative: such a text counts as no number.
    const long long n = TextoParaInteiro(AValue).value_or(0);
    FIdCSC = Int64ComZeros(n < 0 ? 0 : n, 6);
}

void TGeralConfNFe::DefinirCSC(const std::string& AValue) {
    if (AValue == FCSC) return;
    FCSC = Trim(AValue);
}

// A source that is not an NF-e group gives only its base settings, and the fields below stay as
// they are. The model goes through its setter so that the numeric code follows it.
void TGeralConfNFe::Assign(const TGeralConf& DeGeralConf) {
    TGeralConf::Assign(DeGeralConf);
    const auto* de = dynamic_cast<const TGeralConfNFe*>(&DeGeralConf);
    if (!de) return;
    DefinirModeloDF(de->ModeloDF());
    DefinirVersaoDF(de->VersaoDF());
    AtualizarXMLCancelado = de->AtualizarXMLCancelado;
    DefinirIdCSC(de->IdCSC());
    DefinirCSC(de->CSC());
    VersaoQRCode = de->VersaoQRCode;
    CamposFatObrigatorios = de->CamposFatObrigatorios;
}

// With an empty section name only the base class's part runs. Enumerations are stored by ordinal,
// so the model is not saved as 55 or 65, and reordering the elements of an enumeration would
// change the meaning of files already saved.
void TGeralConfNFe::GravarIni(TCustomIniFile& AIni) const {
    TGeralConf::GravarIni(AIni);
    const std::string& s = fpConfiguracoes.SessaoIni();
    if (s.empty()) return;
    AIni.WriteString(s, "IdCSC", FIdCSC);
    AIni.WriteString(s, "CSC", ProtegerSegredo(FCSC));
    AIni.WriteInteger(s, "ModeloDF", Ordinal(FModeloDF));
    AIni.WriteInteger(s, "VersaoDF", Ordinal(FVersaoDF));
    AIni.WriteBool(s, "AtualizarXMLCancelado", AtualizarXMLCancelado);
    AIni.WriteInteger(s, "VersaoQRCode", Ordinal(VersaoQRCode));
    AIni.WriteBool(s, "CamposFatObrigatorios", CamposFatObrigatorios);
}

void TGeralConfNFe::LerIni(TCustomIniFile& AIni) {
    TGeralConf::LerIni(AIni);
    const std::string& s = fpConfiguracoes.SessaoIni();
    if (s.empty()) return;
    DefinirIdCSC(AIni.ReadString(s, "IdCSC", FIdCSC));
    // The key is tested first because an absent one would read as an empty text and erase the CSC
    // in memory. When opening the value raises, the settings read below keep their earlier values.
    if (AIni.ValueExists(s, "CSC")) DefinirCSC(DesprotegerSegredo(AIni.ReadString(s, "CSC", "")));
    DefinirModeloDF(LerOrdinalIni(AIni, s, "ModeloDF", FModeloDF));
    DefinirVersaoDF(LerOrdinalIni(AIni, s, "VersaoDF", FVersaoDF));
    AtualizarXMLCancelado = AIni.ReadBool(s, "AtualizarXMLCancelado", AtualizarXMLCancelado);
    VersaoQRCode = LerOrdinalIni(AIni, s, "VersaoQRCode", VersaoQRCode);
    CamposFatObrigatorios = AIni.ReadBool(s, "CamposFatObrigatorios", CamposFatObrigatorios);
}

// --- files --------------------------------------------------------------

void TDownloadConfNFe::Assign(const TDownloadConfNFe& Source) {
    PathDownload = Source.PathDownload;
    SepararPorNome = Source.SepararPorNome;
}

TArquivosConfNFe::TArquivosConfNFe(TConfiguracoes& AConfiguracoes) : TArquivosConf(AConfiguracoes) {}

// Follows the same pattern as the general group: the base settings always, the NF-e folders and
// switches only from a source of this type.
void TArquivosConfNFe::Assign(const TArquivosConf& DeArquivosConf) {
    TArquivosConf::Assign(DeArquivosConf);
    const auto* de = dynamic_cast<const TArquivosConfNFe*>(&DeArquivosConf);
    if (!de) return;
    EmissaoPathNFe = de->EmissaoPathNFe;
    SalvarEvento = de->SalvarEvento;
    SalvarApenasNFeProcessadas = de->SalvarApenasNFeProcessadas;
    NormatizarMunicipios = de->NormatizarMunicipios;
    PathNFe = de->PathNFe;
    PathInu = de->PathInu;
    PathEvento = de->PathEvento;
    PathArquivoMunicipios = de->PathArquivoMunicipios;
    DownloadNFe.Assign(de->DownloadNFe);
}

void TArquivosConfNFe::GravarIni(TCustomIniFile& AIni) const {
    TArquivosConf::GravarIni(AIni);
    const std::string& s = fpConfiguracoes.SessaoIni();
    if (s.empty()) return;
    AIni.WriteBool(s, "SalvarEvento", SalvarEvento);
    AIni.WriteBool(s, "SalvarApenasNFeProcessadas", SalvarApenasNFeProcessadas);
    AIni.WriteBool(s, "EmissaoPathNFe", EmissaoPathNFe);
    AIni.WriteBool(s, "NormatizarMunicipios", NormatizarMunicipios);
    AIni.WriteString(s, "PathNFe", PathNFe);
    AIni.WriteString(s, "PathInu", PathInu);
    AIni.WriteString(s, "PathEvento", PathEvento);
    AIni.WriteString(s, "PathArquivoMunicipios", PathArquivoMunicipios);
    AIni.WriteString(s, "Download.PathDownload", DownloadNFe.PathDownload);
    AIni.WriteBool(s, "Download.SepararPorNome", DownloadNFe.SepararPorNome);
}

// Each read has the current value as its default, so a key missing from the file changes nothing.
// The download settings share the section and are told apart by the "Download." prefix, which must
// match the one in GravarIni.
void TArquivosConfNFe::LerIni(TCustomIniFile& AIni) {
    TArquivosConf::LerIni(AIni);
    const std::string& s = fpConfiguracoes.SessaoIni();
    if (s.empty()) return;
    SalvarEvento = AIni.ReadBool(s, "SalvarEvento", SalvarEvento);
    SalvarApenasNFeProcessadas = AIni.ReadBool(s, "SalvarApenasNFeProcessadas", SalvarApenasNFeProcessadas);
    EmissaoPathNFe = AIni.ReadBool(s, "EmissaoPathNFe", EmissaoPathNFe);
    NormatizarMunicipios = AIni.ReadBool(s, "NormatizarMunicipios", NormatizarMunicipios);
    PathNFe = AIni.ReadString(s, "PathNFe", PathNFe);
    PathInu = AIni.ReadString(s, "PathInu", PathInu);
    PathEvento = AIni.ReadString(s, "PathEvento", PathEvento);
    PathArquivoMunicipios = AIni.ReadString(s, "PathArquivoMunicipios", PathArquivoMunicipios);
    DownloadNFe.PathDownload = AIni.ReadString(s, "Download.PathDownload", DownloadNFe.PathDownload);
    DownloadNFe.SepararPorNome = AIni.ReadBool(s, "Download.SepararPorNome", DownloadNFe.SepararPorNome);
}

std::string TArquivosConfNFe::GetPathNFe(TDateTime Data, const std::string& CNPJ, int Modelo) {
    // Another model gets no literal and no model name: GetPath then takes
    // the component's model for the model folder.
    std::string modelo;
    switch (Modelo) {
        case 0: {
            // Without an owner there is no component to ask for its model name, so "NFe" is used.
            TVIVaDFe* dono = fpConfiguracoes.Owner();
            modelo = dono ? dono->GetNomeModeloDFe() : "NFe";
            break;
        }
        case 55:
            modelo = "NFe";
            break;
        case 65:
            modelo = "NFCe";
            break;
        default:
            break;
    }
    // The name goes in twice, as the folder literal and as the model name.
    return GetPath(PathNFe, modelo, CNPJ, Data, modelo);
}

std::string TArquivosConfNFe::GetPathInu(const std::string& CNPJ) { return GetPath(PathInu, "Inu", CNPJ); }

// The type's folder is appended after GetPath has returned, so it needs a GarantirPasta of its
// own. With AdicionarLiteral off, events of different types share one folder.
std::string TArquivosConfNFe::GetPathEvento(TpcnTpEvento tipoEvento, const std::string& CNPJ,
                                            TDateTime Data) {
    std::string pasta = GetPath(PathEvento, "Evento", CNPJ, Data);
    if (AdicionarLiteral) {
        pasta = IncluirBarra(pasta) + TpEventoParaNome(tipoEvento);
        // As GetPath's own: a folder that cannot be made shows at the save.
        try {
            GarantirPasta(pasta);
        } catch (const std::exception&) {
        }
    }
    return pasta;
}

std::string TArquivosConfNFe::GetPathDownload(const std::string& xNome, const std::string& CNPJ,
                                              TDateTime Data) {
    // This changes the setting itself, so a later change of PathSalvar is not followed and
    // GravarIni will save the filled-in path.
    if (DownloadNFe.PathDownload.empty()) DownloadNFe.PathDownload = PathSalvar();
    // The issuer's folder is added to a copy; on the setting itself, the names would pile up from
    // call to call.
    std::string base = DownloadNFe.PathDownload;
    if (DownloadNFe.SepararPorNome && !xNome.empty())
        base = IncluirBarra(base) + SoLetrasEDigitosAscii(xNome);
    return GetPath(base, "Down", CNPJ, Data);
}

// --- the tree -----------------------------------------------------------

TConfiguracoesNFe::TConfiguracoesNFe(TVIVaComponent* AOwner) : TConfiguracoes(AOwner) {
    // Both groups skip their own keys while the section name is empty, so this assignment is what
    // makes them load and save.
    FSessaoIni = "NFe";
    WebServices().ResourceName = "VIVaNFeServicos";
}

// Geral() casts to TGeralConfNFe without a check, so the object made here must be of that class or
// one derived from it. The same holds for CriarArquivos and Arquivos().
std::unique_ptr<TGeralConf> TConfiguracoesNFe::CriarGeral() { return std::make_unique<TGeralConfNFe>(*this); }

std::unique_ptr<TArquivosConf> TConfiguracoesNFe::CriarArquivos() {
    return std::make_unique<TArquivosConfNFe>(*this);
}

}  // namespace pdv
