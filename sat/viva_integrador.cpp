/*
 * Exchanges commands with the Integrador through two folders, one for the command file and one
 * polled for the answer that carries the same session number. Enviar builds the XML from the
 * component, method and parameter list and splits the answer at "|", while EnviarMensagem takes
 * ready XML from a VFP-e message object and lets the answer object parse the raw text. Both draw a
 * session number first and then block in EnviaComando until an answer or the deadline. The answer
 * and error text stay in FComando until the next command clears them.
 */
#include "sat/viva_integrador.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "fiscal_core/pcn_leitor.h"
#include "platform/arquivos.h"
#include "platform/data_hora.h"
#include "platform/log.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "sat/pcn_vfpe_w.h"

namespace pdv {

namespace {

namespace fs = std::filesystem;

// Never answered before this.
constexpr int kTimeoutMinimo = 25;
// A command file still in the input folder after 5 s is replaced. Even the 25 s minimum wait
// leaves room for several replacements.
constexpr int64_t kIntervaloReescritaMs = 5000;
constexpr int64_t kPausaPollMs = 100;
constexpr int64_t kPausaListagemMs = 50;
// These are retries after the first read: six reads with five pauses of 500 ms, so an unreadable
// file costs 2.5 s before it is given up.
constexpr int kTentativasLeitura = 5;
constexpr int64_t kPausaLeituraMs = 500;

// Parameters whose values never reach a log in the clear.
const std::vector<std::string> kParametrosSecretos = {"codigoDeAtivacao", "chaveAcessoValidador",
                                                      "novoCodigo", "confNovoCodigo"};
// The card data of the payment messages and their answers, which no log
// keeps either.
const std::vector<std::string> kDadosCartao = {"Bin", "DonoCartao", "DataExpiracao", "UltimosQuatroDigitos"};
// The passwords inside a network configuration.
const std::vector<std::string> kSegredosRede = {"codigo", "senha", "proxy_senha"};

std::string Pasta(const std::string& valor) {
    // A value of blanks counts as empty and gets no separator; the file paths are then relative to
    // the working directory.
    const std::string t = Trim(valor);
    return t.empty() ? t : IncluirBarra(t);
}

// The whole first element `nome` (letter case ignored), tags included.
std::string ElementoInteiro(const std::string& texto, const std::string& nome) {
    // The search runs on upper-case copies but the cut is made in the original text. This works
    // because changing the case of ASCII letters leaves the byte offsets as they were.
    const std::string m = MaiusculasAscii(texto), n = MaiusculasAscii(nome);
    size_t ini = m.find("<" + n + ">");
    if (ini == std::string::npos) ini = m.find("<" + n + " ");
    if (ini == std::string::npos) return {};
    const std::string fecho = "</" + n + ">";
    const size_t fim = m.find(fecho, ini);
    if (fim == std::string::npos) return {};
    return texto.substr(ini, fim + fecho.size() - ini);
}

// The text inside an element written whole.
std::string TextoDoElemento(const std::string& elemento) {
    // From the first ">" to the last "</", so inner tags are kept. In "<Erro>Falha</Erro>" these
    // are at 5 and 11, which gives the five characters "Falha". Text that is no element comes back
    // unchanged.
    const size_t ini = elemento.find('>'), fim = elemento.rfind("</");
    if (ini == std::string::npos || fim == std::string::npos || fim <= ini) return elemento;
    return Trim(elemento.substr(ini + 1, fim - ini - 1));
}

bool ExtensaoXML(const fs::path& p) { return IgualSemCaixa(p.extension().string(), ".xml"); }

}  // namespace

// Walks the Nome/Valor pairs and copies the rest through as it is. pos marks the first byte not
// yet copied, so the output keeps the order of the input.
std::string MascararComandoIntegrador(const std::string& xml) {
    std::string r;
    size_t pos = 0;
    while (true) {
        const size_t nome = xml.find("<Nome>", pos);
        if (nome == std::string::npos) break;
        const size_t fimNome = xml.find("</Nome>", nome);
        if (fimNome == std::string::npos) break;
        const std::string n = xml.substr(nome + 6, fimNome - nome - 6);
        size_t depois = fimNome + 7;
        r.append(xml, pos, depois - pos);
        pos = depois;
        // A value is recognised when <Valor> follows </Nome> with no byte between, which is how
        // Enviar writes it. Any other Nome is left as plain text and the scan goes on behind it.
        if (xml.compare(pos, 7, "<Valor>") != 0) continue;
        const size_t fimValor = xml.find("</Valor>", pos);
        if (fimValor == std::string::npos) break;
        const std::string valor = xml.substr(pos + 7, fimValor - pos - 7);
        const auto citado = [&](const std::vector<std::string>& nomes) {
            return std::any_of(nomes.begin(), nomes.end(),
                               [&](const std::string& s) { return IgualSemCaixa(s, n); });
        };
        const bool secreto = citado(kParametrosSecretos) || citado(kDadosCartao);
        r += "<Valor>";
        // A network configuration is masked from the inside, so its other settings can still be
        // read in the log.
        if (secreto)
            r += MascararSegredo(valor);
        else if (IgualSemCaixa(n, "dadosConfiguracao"))
            r += MascararValores(valor, kSegredosRede);
        else
            r += valor;
        r += "</Valor>";
        pos = fimValor + 8;
    }
    r.append(xml, pos, std::string::npos);
    return r;
}

std::string MascararRespostaIntegrador(const std::string& resposta) {
    return MascararValores(resposta, kDadosCartao);
}

// --- TComandoIntegrador ------------------------------------------------

TComandoIntegrador::TComandoIntegrador(TVIVaIntegrador* AOwner)
    : FOwner(AOwner),
      FPastaInput(PathApp() + "Integrador/Input/"),
      FPastaOutput(PathApp() + "Integrador/Output/") {}

void TComandoIntegrador::SetPastaInput(const std::string& AValue) {
    if (AValue != FPastaInput) FPastaInput = Pasta(AValue);
}

void TComandoIntegrador::SetPastaOutput(const std::string& AValue) {
    if (AValue != FPastaOutput) FPastaOutput = Pasta(AValue);
}

void TComandoIntegrador::Clear() {
    // Clears what the last exchange left, so an old error cannot be taken for the new command's.
    // The folders and Timeout stay.
    FErro.clear();
    FErroTimeout = false;
    FResposta.clear();
    FIntegradorResposta.Clear();
}

void TComandoIntegrador::Log(const std::string& linha) {
    if (FOwner) FOwner->DoLog(linha);
}

void TComandoIntegrador::Falhar(const std::string& msg) {
    Log("EComandoIntegradorException: " + msg);
    throw EComandoIntegradorException(msg);
}

std::string TComandoIntegrador::CriarArquivo(const std::string& base, const std::string& comando) {
    const std::string tmp = base + ".tmp";
    Log("Criando arquivo: " + tmp);
    {
        // The inner block closes the stream, which flushes it before the rename. The command
        // therefore gets its .xml name only after the writing has ended.
        std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
        f << comando;
    }
    if (!ArquivoExiste(tmp)) Falhar("Erro ao criar o arquivo: " + tmp);
    const std::string final = base + ".xml";
    Log("Renomeando arquivo: " + tmp + " para: " + final);
    if (std::rename(tmp.c_str(), final.c_str()) != 0)
        Falhar("Erro ao renomear o arquivo: " + tmp + " para: " + final);
    return final;
}

std::string TComandoIntegrador::LerArquivoResposta(const std::string& caminho) {
    for (int tentativa = 0;; ++tentativa) {
        try {
            return LerArquivoTexto(caminho);
        } catch (const std::exception&) {
            // An empty result tells the caller to skip the file in this pass; it stays in the
            // folder and can be read in a later one.
            if (tentativa >= kTentativasLeitura) return {};
            Dormir(kPausaLeituraMs);
        }
    }
}

// Makes a single pass over the output folder and returns empty when no file carries the session;
// the waiting loop is in EnviaComando.
std::string TComandoIntegrador::AguardaArqResposta(int numeroSessao) {
    Log(FormatDateTime("dd/mm/yyyy hh:nn:ss", Agora()) +
        " - AguardaArqResposta, sessao: " + std::to_string(numeroSessao));
    // The paths are collected before any file is read or removed, so the removal below does not
    // disturb the directory iteration. With the error_code a missing folder gives an empty list
    // instead of an exception.
    std::vector<fs::path> arquivos;
    std::error_code ec;
    for (fs::directory_iterator it(FPastaOutput, ec), fim; !ec && it != fim; it.increment(ec))
        if (ExtensaoXML(it->path())) arquivos.push_back(it->path());
    // The pause lies between listing and reading, which gives a file listed while it was being
    // written some time to be completed.
    Dormir(kPausaListagemMs);

    for (const fs::path& p : arquivos) {
        const std::string texto = LerArquivoResposta(p.string());
        if (texto.empty()) continue;
        TLeitor leitor;
        leitor.Arquivo = texto;
        if (leitor.rExtrai(1, "Identificador").empty()) continue;
        // A blank number is skipped before the conversion, because 0 is a possible session number
        // and must not match it by accident.
        if (leitor.Texto("Valor").empty()) continue;
        if (leitor.rCampo(TpcnTipoCampo::tcInt, "Valor").ComoInteiro() != numeroSessao) continue;
        // The answer is consumed here, so a later command that draws the same number does not find
        // it. Answers of other sessions are left in place.
        fs::remove(p, ec);
        return Trim(texto);
    }
    return {};
}

std::string TComandoIntegrador::EnviaComando(int numeroSessao, const std::string& Nome,
                                             const std::string& Comando, int TimeOutComando) {
    Clear();
    const std::string base = FPastaInput + MinusculasPt(Nome) + "-" + std::to_string(numeroSessao);
    std::string arquivo = CriarArquivo(base, Comando);

    int64_t proximaReescrita = TickMs() + kIntervaloReescritaMs;
    // A positive TimeOutComando wins over Timeout, then the minimum applies: 10 becomes 25, 30
    // stays 30 and gives a deadline 30000 ms ahead.
    int segundos = TimeOutComando > 0 ? TimeOutComando : Timeout;
    if (segundos <= kTimeoutMinimo) segundos = kTimeoutMinimo;
    const int64_t prazo = TickMs() + int64_t{segundos} * 1000;

    std::string resposta = AguardaArqResposta(numeroSessao);
    // The deadline is tested between passes, so a pass slowed by read retries can end after it,
    // and an answer it finds still counts.
    while (resposta.empty() && TickMs() < prazo) {
        Dormir(kPausaPollMs);
        resposta = AguardaArqResposta(numeroSessao);
        if (!resposta.empty() || TickMs() <= proximaReescrita) continue;
        // The interval restarts even when the file has already been taken, so the folder is not
        // checked for it in each pass.
        proximaReescrita = TickMs() + kIntervaloReescritaMs;
        if (ArquivoExiste(arquivo)) {
            // Not taken yet: the Integrador may have missed it; written anew
            // under a name of its own.
            Log("Apagando arquivo não processado: " + arquivo);
            std::error_code ec;
            fs::remove(arquivo, ec);
            // The time is added to the unchanged base, so the stamps do not pile up. arquivo
            // follows the new name for the cleanup below, and the content keeps its session
            // number, so an answer to either copy is accepted.
            arquivo = CriarArquivo(base + "-" + FormatDateTime("hhnnss", Agora()), Comando);
        }
    }

    // A command nobody took is removed; otherwise it could still be executed after the caller was
    // told that it failed.
    if (ArquivoExiste(arquivo)) {
        Log("Apagando arquivo: " + arquivo);
        std::error_code ec;
        fs::remove(arquivo, ec);
    }
    if (resposta.empty()) {
        FErroTimeout = true;
        Falhar("Sem Resposta do Integrador");
    }

    Log("RespostaIntegrador: " + MascararRespostaIntegrador(resposta));
    // The raw text is kept before parsing because EnviarMensagem ignores the return value and
    // reads this instead.
    FResposta = resposta;
    FIntegradorResposta.LerResposta(resposta);

    if (FIntegradorResposta.Codigo == "EE") {
        // A refusal is an error too: callers that look only at the error
        // text must not take it for an accepted command.
        FErro = ElementoInteiro(resposta, "Erro");
        if (FErro.empty()) FErro = FIntegradorResposta.Valor;
        if (FErro.empty()) FErro = resposta;
        return resposta;
    }
    TLeitor leitor;
    leitor.Arquivo = resposta;
    leitor.Grupo = resposta;
    // The result is the first that has text: retorno, the content of Resposta, or the whole answer
    // when it has no Erro. With an Erro alone it stays empty, which Enviar turns into an
    // exception.
    std::string resultado = leitor.Texto("retorno");
    if (resultado.empty()) resultado = leitor.Bruto("Resposta");
    FErro = ElementoInteiro(resposta, "Erro");
    if (resultado.empty() && FErro.empty()) resultado = resposta;
    return resultado;
}

// --- TVIVaIntegrador ---------------------------------------------------

TVIVaIntegrador::TVIVaIntegrador(TVIVaComponent* AOwner) : TDFeIntegrador(AOwner), FComando(this) { Clear(); }

void TVIVaIntegrador::Clear() {
    // The last answer, its error and the split fields are not touched here and can still be read
    // afterwards.
    FNumeroSessao = 0;
    NomeMetodo.clear();
    NomeComponente.clear();
    FParametros.clear();
}

void TVIVaIntegrador::SetNomeMetodo(std::string_view Nome, bool Homologacao) {
    NomeMetodo = (Homologacao ? "H" : "") + std::string(Nome);
}

int TVIVaIntegrador::GerarNumeroSessao() {
    const int sorteado = static_cast<int>(AleatorioSeguro(999999));
    int numero = sorteado;
    if (OnGetNumeroSessao) OnGetNumeroSessao(numero);
    if (numero <= 0) numero = sorteado;
    FNumeroSessao = numero;
    return numero;
}

std::string TVIVaIntegrador::Enviar(bool AdicionarNumeroSessao) {
    FRespostas.clear();
    FComando.Clear();
    GerarNumeroSessao();
    // The added line stays in FParametros, so Clear has to run before the next command is filled
    // in, or the number would appear twice.
    if (AdicionarNumeroSessao)
        FParametros.insert(FParametros.begin(), "numeroSessao=" + std::to_string(FNumeroSessao));

    TGerador g;
    g.Opcoes.IdentarXML = false;
    TMetodo metodo(g);
    metodo.GerarXml(FNumeroSessao, NomeComponente, NomeMetodo);
    TParametro parametro(g);
    for (const std::string& linha : FParametros) {
        // Split at the first "=" so that a value may contain more of them: "a=b=c" gives the name
        // "a" and the value "b=c". A line without "=" is a name with an empty value.
        const size_t igual = linha.find('=');
        const std::string nome = linha.substr(0, igual);
        const std::string valor = igual == std::string::npos ? std::string() : linha.substr(igual + 1);
        // A CDATA payload reaches the file byte for byte.
        parametro.GerarXml(nome, valor, TpcnTipoCampo::tcStr, valor.find("<![CDATA[") == std::string::npos);
    }
    metodo.FinalizarXml();
    const std::string xml = g.ArquivoFormatoXML;

    if (NomeMetodo.empty()) {
        DoLog("EIntegradorException: NomeMetodo não definido");
        throw EIntegradorException("NomeMetodo não definido");
    }
    const std::string nome = NomeMetodo + "-" + FormatDateTime("yyyymmddhhnnss", Agora());
    const std::string sessao = std::to_string(FNumeroSessao);
    DoLog("Sessão: " + sessao + ", Dados: " + MascararComandoIntegrador(xml));

    std::string resposta = FComando.EnviaComando(FNumeroSessao, nome, xml, 0);
    DoLog("Sessão: " + sessao + ", Resposta: " + MascararRespostaIntegrador(resposta));

    if (resposta.empty()) {
        std::string msg = ErroResposta();
        if (!msg.empty()) msg = TextoDoElemento(msg);
        if (msg.empty()) msg = "Sem resposta do Integrador";
        DoLog("EIntegradorException: " + msg);
        throw EIntegradorException(msg);
    }
    // A leading backslash and quote are cut off, so they do not become part of the first field.
    if (resposta.starts_with("\\\"")) resposta.erase(0, 2);
    size_t ini = 0;
    while (true) {
        // Empty fields are kept so that positions hold: "a||b" gives three entries, and a text
        // without "|" gives one.
        const size_t barra = resposta.find('|', ini);
        FRespostas.push_back(
            resposta.substr(ini, barra == std::string::npos ? std::string::npos : barra - ini));
        if (barra == std::string::npos) break;
        ini = barra + 1;
    }
    return resposta;
}

template <class Resposta>
std::unique_ptr<Resposta> TVIVaIntegrador::EnviarMensagem(const char* nome, int& identificador,
                                                          const std::function<std::string()>& xml) {
    auto resposta = std::make_unique<Resposta>();
    // identificador is a reference into the message object and must be set before xml() runs, or
    // the XML would carry an old number. That is why the XML comes as a function and not as a
    // finished string.
    identificador = GerarNumeroSessao();
    const std::string comando = xml();
    // The conversion serves the log line; the file receives the bytes of comando unchanged.
    DoLog(std::string(nome) + "( " + MascararComandoIntegrador(Win1252ParaUtf8(comando)) + " )");
    FComando.EnviaComando(FNumeroSessao, nome, comando, 0);
    resposta->SetXML(FComando.Resposta());
    return resposta;
}

std::unique_ptr<TRespostaPagamento> TVIVaIntegrador::EnviarPagamento(TEnviarPagamento& Pagamento) {
    return EnviarMensagem<TRespostaPagamento>("EnviarPagamento", Pagamento.Identificador,
                                              [&] { return Pagamento.GetAsXMLString(); });
}

std::unique_ptr<TRespostaStatusPagamento> TVIVaIntegrador::EnviarStatusPagamento(
    TStatusPagamento& StatusPagamento) {
    return EnviarMensagem<TRespostaStatusPagamento>("EnviarStatusPagamento", StatusPagamento.Identificador,
                                                    [&] { return StatusPagamento.GetAsXMLString(); });
}

std::unique_ptr<TRespostaVerificarStatusValidador> TVIVaIntegrador::VerificarStatusValidador(
    TVerificarStatusValidador& AVerificarStatusValidador) {
    return EnviarMensagem<TRespostaVerificarStatusValidador>(
        "VerificarStatusValidador", AVerificarStatusValidador.Identificador,
        [&] { return AVerificarStatusValidador.GetAsXMLString(); });
}

std::unique_ptr<TRetornoRespostaFiscal> TVIVaIntegrador::RespostaFiscal(TRespostaFiscal& ARespostaFiscal) {
    return EnviarMensagem<TRetornoRespostaFiscal>("RespostaFiscal", ARespostaFiscal.Identificador,
                                                  [&] { return ARespostaFiscal.GetAsXMLString(); });
}

std::string TVIVaIntegrador::ConsultarNumeroSessaoIntegrador(int ANumeroSessao) {
    DoLog("ConsultarNumeroSessaoIntegrador( " + std::to_string(ANumeroSessao) + " )");
    Clear();
    NomeComponente = "ConsultaNumeroSessao";
    NomeMetodo = "numeroSessao";
    Parametros().push_back("numeroSessao=" + std::to_string(ANumeroSessao));
    // The parameter names the session being asked about, while Enviar draws a new number for the
    // query itself. With true a second numeroSessao would be put in front.
    return Enviar(false);
}

void TVIVaIntegrador::DoLog(const std::string& AString) {
    GravarLinhaLog(OnGravarLog, ArqLOG, AString, TCarimboLog::Ano);
}

}  // namespace pdv
