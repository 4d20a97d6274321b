/*
 * Base of the fiscal document components: it holds the settings, the TLS object and the links to
 * the mail and integrator components, and offers saving, mailing, logging and lookups to its
 * users. Settings are created on first use, and SSL() and Configuracoes() both pass through that
 * step. A service lookup loads the endpoint table once, follows redirects between its sections,
 * and may then let the schema folder decide the version. The table and the list of schema files
 * are cached between calls. Version parameters are both input and output: the requested version
 * goes in and the one found comes out.
 */
#include "fiscal_core/viva_dfe.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "fiscal_core/texto_xml.h"
#include "platform/arquivos.h"
#include "platform/texto.h"
#include "platform/versao.h"

namespace pdv {

namespace {

std::string JuntarLinhas(const std::vector<std::string>& linhas) { return JuntarTexto(linhas, "\r\n"); }

// A version in hundredths; 0 for none.
int Centesimos(double v) { return v > 0 ? VersaoParaCentesimos(v) : 0; }
// Versions are compared as whole hundredths, so the result does not depend on how a double holds
// 3.1.
double DeCentesimos(int c) { return c / 100.0; }

}  // namespace

// The TLS object exists from the start, but it is filled in when the settings are first needed.
TVIVaDFe::TVIVaDFe(TVIVaComponent* AOwner) : TVIVaComponent(AOwner), FSSL(std::make_unique<TDFeSSL>()) {}

// Unlinking through the setters takes this object off the notification lists of both components
// before it goes away.
TVIVaDFe::~TVIVaDFe() {
    SetMAIL(nullptr);
    SetIntegrador(nullptr);
}

std::unique_ptr<TConfiguracoes> TVIVaDFe::CriarConfiguracoes() {
    return std::make_unique<TConfiguracoes>(this);
}

std::string TVIVaDFe::TextoSobre() const { return "VIVaDFe Ver: 1.0.0"; }

void TVIVaDFe::GarantirConfiguracoes() {
    // The settings object receives this component while it is being built and may call back into
    // it. The flag makes such a call return instead of starting a second creation.
    if (FPConfiguracoes || FCriandoConfiguracoes) return;
    FCriandoConfiguracoes = true;
    try {
        FPConfiguracoes = CriarConfiguracoes();
    } catch (...) {
        // Cleared on failure too, so that a later call can try again.
        FCriandoConfiguracoes = false;
        throw;
    }
    FCriandoConfiguracoes = false;

    // The settings are copied to the TLS object here, right after creation. While FPConfiguracoes
    // exists this method returns early, so a later change to a setting is not carried over by it.
    auto& c = *FPConfiguracoes;
    TDFeSSL& ssl = *FSSL;
    ssl.SetArquivoPFX(c.Certificados().ArquivoPFX());
    ssl.SetDadosPFX(c.Certificados().DadosPFX());
    ssl.SetNameSpaceURI(GetNameSpaceURI());
    ssl.SetNumeroSerie(c.Certificados().NumeroSerie());
    std::string senha = c.Certificados().Senha();
    ssl.SetSenha(senha);
    // The local copy holds the password in clear, so it is wiped as soon as it has been handed
    // over.
    ApagarTexto(senha);
    ssl.SetProxyHost(c.WebServices().ProxyHost());
    ssl.SetProxyPass(c.WebServices().ProxyPass());
    ssl.SetProxyPort(c.WebServices().ProxyPort());
    ssl.SetProxyUser(c.WebServices().ProxyUser());
    ssl.SetTimeOut(c.WebServices().TimeOut());
    ssl.SetTimeOutPorThread(c.WebServices().TimeOutPorThread());
    ssl.SetSSLCryptLib(c.Geral().SSLCryptLib());
    ssl.SetSSLHttpLib(c.Geral().SSLHttpLib());
    ssl.SetSSLXmlSignLib(c.Geral().SSLXmlSignLib());
}

TConfiguracoes& TVIVaDFe::Configuracoes() {
    GarantirConfiguracoes();
    // Still null means the call came from inside the creation; a clear error replaces a null
    // dereference.
    if (!FPConfiguracoes) throw std::logic_error("TVIVaDFe: configuração usada enquanto é criada");
    return *FPConfiguracoes;
}

TDFeSSL& TVIVaDFe::SSL() {
    // During creation this returns the object still unfilled, where Configuracoes() would throw.
    GarantirConfiguracoes();
    return *FSSL;
}

// --- links --------------------------------------------------------------

void TVIVaDFe::SetMAIL(TVIVaMail* AValue) {
    // Setting the same component again must not touch its registration. Otherwise the old link is
    // unregistered before the new one is registered, so a component that is no longer linked stops
    // notifying this one.
    if (AValue == FMAIL) return;
    if (FMAIL) FMAIL->RemoveFreeNotification(this);
    FMAIL = AValue;
    if (FMAIL) FMAIL->FreeNotification(this);
}

void TVIVaDFe::SetIntegrador(TDFeIntegrador* AValue) {
    if (AValue == FIntegrador) return;
    if (FIntegrador) FIntegrador->RemoveFreeNotification(this);
    FIntegrador = AValue;
    if (FIntegrador) FIntegrador->FreeNotification(this);
}

void TVIVaDFe::TratarNotificacao(TVIVaComponent* AComponent, TOperation Operation) {
    TVIVaComponent::TratarNotificacao(AComponent, Operation);
    // When a linked component is being destroyed, the pointer is cleared so that it is not used or
    // unregistered afterwards.
    if (Operation != opRemove || !AComponent) return;
    // The component may be in its destructor: compared by address only.
    if (FMAIL && AComponent == static_cast<TVIVaComponent*>(FMAIL))
        FMAIL = nullptr;
    else if (FIntegrador && AComponent == static_cast<TVIVaComponent*>(FIntegrador))
        FIntegrador = nullptr;
}

// --- log and errors -----------------------------------------------------

void TVIVaDFe::FazerLog(const std::string& Msg, bool& Tratado) {
    // Starts as not handled, so without a log handler GerarException goes on to throw.
    Tratado = false;
    if (!Msg.empty() && OnGerarLog) OnGerarLog(Msg, Tratado);
}

// Logs the error and throws, unless the log handler marks it as handled. Callers must therefore be
// ready for this method to return.
void TVIVaDFe::GerarException(const std::string& Msg, const std::exception* E) {
    std::string texto = Msg;
    if (E) texto += "\r\n" + std::string(E->what());
    bool tratado = false;
    FazerLog("ERRO: " + texto, tratado);
    // The transport code of a DOREvEZaRererevoz cause is passed on. Another kind of cause, or
    // none, gives 0.
    const auto* causa = dynamic_cast<const DOREvEZaRererevoz*>(E);
    if (!tratado) throw DOREvEZaRererevoz(texto, causa ? causa->CodigoTransporte() : 0);
}

// --- files and e-mail ---------------------------------------------------

bool TVIVaDFe::Gravar(const std::string& NomeArquivo, const std::string& ConteudoXML,
                      const std::string& aPath, bool /*ConteudoEhUTF8*/) {
    // "a/b.xml" splits into the folder "a/" and the name "b.xml". A name ending in '/' leaves
    // nothing to write and throws before the try, so that error does not go through the log
    // handler.
    const size_t barra = NomeArquivo.rfind('/');
    const std::string nome = barra == std::string::npos ? NomeArquivo : NomeArquivo.substr(barra + 1);
    if (nome.empty()) throw DOREvEZaRererevoz("Nome de arquivo não informado");
    try {
        std::string pasta = barra == std::string::npos ? std::string() : NomeArquivo.substr(0, barra + 1);
        // The folder comes from the file name first, then from aPath, and last from the configured
        // save path.
        if (pasta.empty()) pasta = aPath;
        if (pasta.empty()) pasta = Configuracoes().Arquivos().PathSalvar();
        pasta = IncluirBarra(Trim(pasta));
        // The content is UTF-8 already: only its declaration is made to say
        // so (another encoding's declaration would leave the file malformed).
        const std::string conteudo = GarantirDeclaracaoUTF8(SubstituirTexto(ConteudoXML, "<-><->", ""));
        GarantirPasta(pasta);
        GravarArquivo(pasta + nome, conteudo);
    } catch (const std::exception& e) {
        // The false below is reached when the log handler has taken care of the error; otherwise
        // this call throws.
        GerarException("Erro ao salvar.", &e);
        return false;
    }
    return true;
}

void TVIVaDFe::EnviarEmail(const std::string& sPara, const std::string& sAssunto,
                           const std::vector<std::string>* sMensagem, const std::vector<std::string>* sCC,
                           const std::vector<std::string>* Anexos, std::istream* StreamNFe,
                           const std::string& NomeArq, const std::vector<std::string>* sReplyTo) {
    if (!FMAIL) throw DOREvEZaRererevoz("Componente VIVaMail não associado");
    // The mail component is shared and may still hold an earlier message, so it is emptied before
    // being filled. Null lists and a null stream are simply skipped.
    FMAIL->Clear();
    FMAIL->AddAddress(sPara);
    FMAIL->Subject = sAssunto;
    if (sMensagem) {
        FMAIL->Body = *sMensagem;
        // The plain-text alternative is made from the HTML body. Lines are joined before the tags
        // are removed, so a tag broken across two lines is seen whole, and then split again.
        FMAIL->AltBody = DividirLinhas(RemoverTagsHTML(JuntarLinhas(*sMensagem)));
    }
    FMAIL->ClearAttachments();
    if (StreamNFe) FMAIL->AddAttachment(*StreamNFe, NomeArq);
    if (Anexos)
        for (const auto& a : *Anexos) FMAIL->AddAttachment(a);
    if (sCC)
        for (const auto& a : *sCC) FMAIL->AddCC(a);
    if (sReplyTo)
        for (const auto& a : *sReplyTo) FMAIL->AddReplyTo(a);
    FMAIL->Send();
}

// --- endpoint table -----------------------------------------------------

void TVIVaDFe::CarregarTabelaServicos(bool SomenteSeNaoCarregada) {
    // Passing false rebuilds the table from the current Params.
    if (SomenteSeNaoCarregada && FPIniParamsCarregado) return;
    auto& ws = Configuracoes().WebServices();
    // Params already filled in are used as they are; the reading step runs when there are none.
    if (ws.Params.empty()) ws.LerParams();
    FPIniParams.SetText(JuntarTexto(ws.Params, "\n"));
    // Set last, so a failure above leaves the table to be loaded again on the next call.
    FPIniParamsCarregado = true;
}

// Finds the value of a service in one section. Versao carries the requested version in and the
// version of the key found out. It becomes 0 when no versioned key fits, and stays as it was when
// the section does not exist.
void TVIVaDFe::LerServicoChaveDeParams(const std::string& NomeSessao, const std::string& NomeServico,
                                       double& Versao, std::string& URL) {
    URL.clear();
    CarregarTabelaServicos(true);
    if (!FPIniParams.SectionExists(NomeSessao)) return;

    const int pedida = VersaoParaCentesimos(Versao);
    int encontrada = 0;
    std::string chave = NomeServico + "_" + CentesimosParaVersao(pedida);
    // An exact match wins, which avoids scanning the section.
    if (!FPIniParams.ReadString(NomeSessao, chave, "").empty()) encontrada = pedida;
    if (encontrada == 0) {
        // The version search sees only keys whose prefix has this exact case.
        const std::string prefixo = NomeServico + "_";
        for (const auto& k : FPIniParams.ReadSection(NomeSessao)) {
            if (!IniciaCom(k, prefixo)) continue;
            // The rest of the key after the prefix is its version; a negative result counts as
            // none.
            const int v = std::max(0, VersaoParaCentesimos(std::string_view(k).substr(prefixo.size())));
            // Keeps the highest version not above the requested one: asking for 400 with keys for
            // 200, 310 and 500 gives 310.
            if (v > encontrada && v <= pedida) {
                encontrada = v;
                chave = k;
            }
        }
    }
    Versao = DeCentesimos(encontrada);
    // Without a versioned key, the plain service name is tried as the key.
    URL = FPIniParams.ReadString(NomeSessao, encontrada > 0 ? chave : NomeServico, "");
}

void TVIVaDFe::LerDeParams(const std::string& NomeSessao, const std::string& NomeServico, double& Versao,
                           std::string& Servico) {
    LerServicoChaveDeParams(NomeSessao, NomeServico, Versao, Servico);
}

void TVIVaDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                  TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                  double& Versao, std::string& URL, std::string& Servico,
                                  std::string& SoapAction) {
    if (ModeloDFe.empty()) throw DOREvEZaRererevoz("ModeloDFe não pode ser vazio");
    if (UF.empty()) throw DOREvEZaRererevoz("UF não pode ser vazia");
    CarregarTabelaServicos(true);
    const std::string& recurso = Configuracoes().WebServices().ResourceName;

    std::string sessao =
        ModeloDFe + "_" + UF + "_" + (TipoAmbiente == TpcnTipoAmbiente::taHomologacao ? "H" : "P");
    // Work is done on a copy, so the caller's Versao changes only after the lookup has succeeded.
    double v = Versao;
    // The three lookups share v, so each one starts from the version the previous one left. The
    // WSDL and SoapAction entries of the section name other sections where those values are kept.
    const auto ler = [&] {
        LerServicoChaveDeParams(sessao, NomeServico, v, URL);
        LerServicoChaveDeParams(FPIniParams.ReadString(sessao, "WSDL", ""), NomeServico, v, Servico);
        LerServicoChaveDeParams(FPIniParams.ReadString(sessao, "SoapAction", ""), NomeServico, v, SoapAction);
    };
    ler();

    std::string visitadas;
    // While a section has no address for the service, its "Usar" entry names the next one to try.
    // Visited sections are recorded, so a chain from A to B and back to A ends in an error instead
    // of looping.
    while (URL.empty()) {
        if (visitadas.find(sessao) != std::string::npos)
            throw DOREvEZaRererevoz("Redirecionamento circular detectado: Sessão \"" + sessao +
                                    "\" no arquivo \"" + recurso + "\"");
        visitadas += ";" + sessao;
        // The lookup returns quietly when a section is missing, so that case is told apart here.
        if (!FPIniParams.SectionExists(sessao))
            throw DOREvEZaRererevoz("Sessão \"" + sessao + "\", não encontrada no arquivo \"" + recurso +
                                    "\"");
        const std::string usar = FPIniParams.ReadString(sessao, "Usar", "");
        if (usar.empty())
            throw DOREvEZaRererevoz("URL para o serviço \"" + NomeServico + "\" não encontrada na sessão \"" +
                                    sessao + "\" no arquivo \"" + recurso + "\"");
        sessao = usar;
        // The failed lookup may have set v to 0, so the next section starts again from the
        // requested version.
        v = Versao;
        ler();
    }

    // A schema file found for the service decides the version ahead of the endpoint table. The
    // search starts from the requested version, not from v, and a result of 0 leaves v alone.
    const std::string schema = SchemaDoServico(NomeServico);
    if (!schema.empty()) {
        double vs = Versao;
        std::string arq;
        EscolherArquivoSchema(schema, vs, arq);
        if (vs > 0) v = vs;
    }
    // With no version found, as when the address is under the plain service name, the caller keeps
    // the requested one.
    if (v > 0) Versao = v;
}

void TVIVaDFe::LerServicoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                  TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                  double& Versao, std::string& URL) {
    std::string servico, soapAction;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, Versao, URL, servico, soapAction);
}

double TVIVaDFe::LerVersaoDeParams(const std::string& ModeloDFe, const std::string& UF,
                                   TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                   double VersaoBase) {
    std::string url;
    // VersaoBase is this method's own copy; the lookup overwrites it with the version found. A
    // missing address throws, so a return means the service exists.
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return VersaoBase;
}

std::string TVIVaDFe::LerURLDeParams(const std::string& ModeloDFe, const std::string& UF,
                                     TpcnTipoAmbiente TipoAmbiente, const std::string& NomeServico,
                                     double VersaoBase) {
    std::string url;
    LerServicoDeParams(ModeloDFe, UF, TipoAmbiente, NomeServico, VersaoBase, url);
    return url;
}

// --- schemas and versions -----------------------------------------------

std::string TVIVaDFe::SchemaDoServico(const std::string&) { return {}; }

std::string TVIVaDFe::VersaoDoArquivoSchema(const std::string& NomeArquivo) {
    const std::string minusculo = MinusculasPt(NomeArquivo);
    // Positions found in the lower-case copy are used on the original, which relies on lowering
    // the case not changing the byte length. With "_v" as separator, "abc_v4.00.xsd" gives "4.00".
    const size_t ini = minusculo.find(MinusculasPt(FPSeparadorVersaoSchema));
    if (ini == std::string::npos) return {};
    const size_t de = ini + FPSeparadorVersaoSchema.size();
    const size_t fim = minusculo.find(".xsd", de);
    return NomeArquivo.substr(de, fim == std::string::npos ? std::string::npos : fim - de);
}

std::string TVIVaDFe::VersaoParaTexto(double Versao) {
    if (Versao <= 0) return {};
    return CentesimosParaVersao(VersaoParaCentesimos(Versao));
}

double TVIVaDFe::TextoParaVersao(const std::string& Texto) {
    const int c = VersaoParaCentesimos(Trim(Texto));
    // A text that yields no positive version becomes 0, the value for none.
    return c > 0 ? DeCentesimos(c) : 0;
}

// Picks the schema file for the requested version, or else the nearest earlier one. An exact match
// leaves Versao alone; a fallback sets it to the version of the file. If nothing fits, Versao is 0
// and ArqSchema is empty, without an error.
void TVIVaDFe::EscolherArquivoSchema(const std::string& NomeSchema, double& Versao, std::string& ArqSchema) {
    ArqSchema.clear();
    if (NomeSchema.empty()) return;
    const std::string pasta = Configuracoes().Arquivos().PathSchemas();
    // The file list belongs to one folder and is read again when the path changes. Files added
    // later to the same folder are not noticed once the list is filled.
    if (pasta != FPathSchemas) {
        FListaDeSchemas.clear();
        FPathSchemas = pasta;
    }
    if (FListaDeSchemas.empty()) {
        std::error_code ec;
        // With an error code instead of exceptions, an unreadable folder ends as an empty list and
        // gets the message below.
        for (std::filesystem::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec)) {
            const std::string nome = it->path().filename().string();
            if (it->is_regular_file(ec) && TerminaCom(MinusculasPt(nome), ".xsd"))
                FListaDeSchemas.push_back(nome);
        }
        if (FListaDeSchemas.empty())
            throw DOREvEZaRererevoz("Nenhum arquivo de Schema encontrado na pasta: \r\n" + pasta);
        // Sorting makes the choice independent of the order in which the file system lists the
        // files.
        std::sort(
            FListaDeSchemas.begin(), FListaDeSchemas.end(),
            [](const std::string& a, const std::string& b) { return MinusculasPt(a) < MinusculasPt(b); });
    }

    // Letter case is ignored in both steps: file systems here keep it.
    const int pedida = Centesimos(Versao);
    // Without a version the wanted name is the schema name alone, with no separator.
    const std::string desejado =
        NomeSchema + (Versao != 0 ? FPSeparadorVersaoSchema + VersaoParaTexto(Versao) : std::string()) +
        ".xsd";
    for (const auto& nome : FListaDeSchemas) {
        if (IgualSemCaixa(nome, desejado)) {
            // The path is joined as it is, so the configured folder must end with its separator.
            ArqSchema = pasta + nome;
            return;
        }
    }
    int encontrada = 0;
    if (pedida > 0) {
        const std::string prefixo = MinusculasPt(NomeSchema + FPSeparadorVersaoSchema);
        for (const auto& nome : FListaDeSchemas) {
            if (!IniciaCom(MinusculasPt(nome), prefixo)) continue;
            const int v = Centesimos(TextoParaVersao(VersaoDoArquivoSchema(nome)));
            // The strict comparison keeps the first file in sorted order when two carry the same
            // version.
            if (v > 0 && v > encontrada && v <= pedida) {
                ArqSchema = nome;
                encontrada = v;
            }
        }
    }
    Versao = DeCentesimos(encontrada);
    if (!ArqSchema.empty()) ArqSchema = pasta + ArqSchema;
}

std::string TVIVaDFe::GetNomeModeloDFe() { return {}; }

// Empty here; the value is given to the TLS object when the settings are created.
std::string TVIVaDFe::GetNameSpaceURI() { return {}; }

}  // namespace pdv
