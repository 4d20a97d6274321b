/*
 * Runs payment operations over a TCP connection to the V&SPague service, with requests built in
 * FReqVS and answers read into FRespVS. ExecutarTransacao opens a session and sends the
 * transaction; LerRespostaTransacao then lets ExecutarColeta answer the service's questions and
 * copies an approved result into Resp(). ProcessarRespostaPagamento keeps a sale pending for the
 * coupon, while ProcessarResposta prints or shows other results; FinalizarRequisicao closes the
 * session. The socket has to be opened by Inicializar before a message is exchanged. Both frames
 * are shared by these steps, so each exchange replaces the previous answer.
 */
#include "tef/tefd_vespague.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <exception>

#include "platform/formatar_numero.h"
#include "platform/processo.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tef/tefd.h"
#include "tef/tefd_clientes.h"

namespace pdv {

namespace {

using Op = TVIVaTEFDOperacaoMensagem;

// Initial value of FTerminador, up to which TrocarMensagem reads an answer. The whole run of line
// breaks and tabs has to match, so a single line break inside a frame does not end it.
const char kTerminador[] = "\r\n\t\t\r\n\t\t\t\r\n\t\t\r\n\t";
// Parameter that carries the operator's answer; FrameParaLog masks its value.
const char kInformacao[] = "automacao_coleta_informacao";
// Limit of the connection and of each wait to send.
constexpr int kEsperaConexaoMs = 10000;

// The buffer is zero-filled and one byte longer than the size passed, so the name ends in a null
// even when gethostname cuts it short.
std::string NomeDaMaquina() {
    char nome[HOST_NAME_MAX + 1] = {};
    if (::gethostname(nome, sizeof nome - 1) != 0) return "localhost";
    return nome;
}

// The text the operator typed, as it may go into a quoted value: in
// Windows-1252, without line breaks, quotes or other control bytes.
std::string RespostaDigitada(const std::string& utf8) {
    std::string r;
    for (char c : Utf8ParaWin1252(utf8)) {
        // Plain char may be signed: "ã" is byte 227 but would read as -29, fall below 32 and be
        // dropped as a control byte.
        const auto b = static_cast<unsigned char>(c);
        if (b < 32 || b == 127 || c == '"') continue;
        r += c;
    }
    return r;
}

// For display only. The bytes as received are kept by the caller, because the chosen option goes
// back to the service in its own encoding.
std::vector<std::string> Utf8(const std::vector<std::string>& bytes) {
    std::vector<std::string> r;
    for (const auto& b : bytes) r.push_back(Win1252ParaUtf8(b));
    return r;
}

// Returns 0 and 1 both count as success. Callers that test for 0 alone do so to read on in the
// dialogue, since 1 already closes the transaction's exchange.
bool Aprovado(int r) { return r == 0 || r == 1; }

}  // namespace

TVIVaTEFDClass* CriarTEFVeSPague(TVIVaTEFD& dono) { return new TVIVaTEFDVeSPague(&dono); }

// The machine's own name is the default address, so an unconfigured client looks for the service
// locally. The explicit length leaves out the closing null of kTerminador, which would otherwise
// become part of the text to match.
TVIVaTEFDVeSPague::TVIVaTEFDVeSPague(TVIVaComponent* AOwner)
    : TVIVaTEFDClass(AOwner), EnderecoIP(NomeDaMaquina()), FTerminador(kTerminador, sizeof kTerminador - 1) {
    SetName("VeSPague");
    SetArqReq("");
    SetArqResp("");
    SetArqSTS("");
    SetArqTmp("");
    SetGPExeName("");
    // RespVeSPague() casts Resp() without a check, so the response object has to be of this type
    // from here on.
    SubstituirResp(std::make_unique<TVIVaTEFDRespVeSPague>());
    SetTipo(TVIVaTEFDTipo::gpVeSPague);
}

TVIVaTEFDVeSPague::~TVIVaTEFDVeSPague() {
    if (FSocket) FSocket->Fechar();
}

TVIVaTEFDRespVeSPague& TVIVaTEFDVeSPague::RespVeSPague() {
    return static_cast<TVIVaTEFDRespVeSPague&>(Resp());
}

// Milliseconds that one read in TrocarMensagem may wait. 100 is accepted and 99 raises; the lower
// bound keeps the waiting loop from spinning on very short reads.
void TVIVaTEFDVeSPague::SetTimeOut(int valor) {
    if (valor == FTimeOut) return;
    if (valor < 100) throw EVIVaTEFDErro("Valor mínimo deve ser 100");
    FTimeOut = valor;
}

// The requested number of copies is ignored; this client stays at 2.
void TVIVaTEFDVeSPague::DefinirNumVias(int) { TVIVaTEFDClass::DefinirNumVias(2); }

// ---- connection ----

std::string TVIVaTEFDVeSPague::TextoErro(const std::string& acao, int codigo) const {
    return acao + "\r\nEndereço: " + EnderecoIP + "\r\nPorta: " + Porta +
           "\r\nErro: " + std::to_string(codigo) + "-" + std::strerror(codigo);
}

// Also serves to reconnect, since it closes what was open first. With ElevarErros off the socket
// reports through UltimoErro, so the result is 0 or an errno value that callers can compare.
int TVIVaTEFDVeSPague::AbrirSocket() {
    if (!FSocket) {
        FSocket = std::make_unique<TClienteTCP>();
        FSocket->ElevarErros = false;
        FSocket->ConnectionTimeout = kEsperaConexaoMs;
    }
    FSocket->Fechar();
    FSocket->Conectar(EnderecoIP, Porta);
    return FSocket->UltimoErro();
}

int TVIVaTEFDVeSPague::FecharSocket() {
    if (!FSocket) return 0;
    FSocket->Fechar();
    return FSocket->UltimoErro();
}

// Opens the connection and a first session, then deals with pending transactions. The client is
// marked as initialized last, so a failure on the way leaves it unmarked and the next call starts
// over.
void TVIVaTEFDVeSPague::Inicializar() {
    if (Inicializado()) return;
    if (!OnExibeMenu) throw EVIVaTEFDErro("Evento \"OnExibeMenu\" não programado");
    if (!OnObtemCampo) throw EVIVaTEFDErro("Evento \"OnObtemCampo\" não programado");

    int erro = AbrirSocket();
    // Only a refused connection leads to starting the program, as nothing is listening at the port
    // then. Other errors, such as a timeout, go straight to the exception.
    if (erro == ECONNREFUSED && AutoAtivarGP && !GPExeName().empty() && !GPExeParams.empty()) {
        AtivarGP();
        // Up to ten attempts, one second apart, after the two seconds already spent in AtivarGP.
        // The loop also ends when the error changes, not just on success.
        for (int tentativa = 0; tentativa < 10 && erro == ECONNREFUSED; ++tentativa) {
            Dono().Aguardar(1000);
            GravaLog("Tentativa de conexão " + std::to_string(tentativa));
            FecharSocket();
            erro = AbrirSocket();
        }
    }
    if (erro != 0) throw EVIVaTEFDErro(TextoErro("Erro ao conectar no V&SPague", erro));

    GravaLog(Name() + " Inicializado VeSPague");
    IniciarSessao();
    VerificarTransacoesPendentesClass(true);
    MarcarInicializado(true);
}

void TVIVaTEFDVeSPague::DesInicializar() {
    FecharSocket();
    TVIVaTEFDClass::DesInicializar();
}

void TVIVaTEFDVeSPague::AtivarGP() {
    if (GPExeName().empty())
        throw EVIVaTEFDErro("Linha de comando de execuçao do V&SPague Cliente não definida");
    if (GPExeParams.empty())
        throw EVIVaTEFDErro(
            "Parametros de Execução para o V&SPague Cliente não informados\r\n"
            "Especifique: IPSerividor Porta  Exemplo:\r\n"
            "127.0.0.1 60906");
    GravaLog("Ativando V&SPague Client: " + GPExeName() + " " + GPExeParams);
    // The parameters go as arguments of their own, never through a shell.
    std::vector<std::string> argumentos{GPExeName()};
    // Splits at spaces and drops empty pieces, so "a  b" with two spaces gives the arguments "a"
    // and "b". A parameter that itself contains a space cannot be passed this way.
    for (const auto& p : DividirTexto(GPExeParams, " "))
        if (!p.empty()) argumentos.push_back(p);
    try {
        IniciarProgramaDesacoplado(argumentos);
    } catch (const EProcessoErro& e) {
        GravaLog(Name() + " AtivarGP: " + e.what());
        throw EVIVaTEFDErro(e.what());
    }
    Dono().Aguardar(2000);
    Dono().RestaurarFocoAplicacao();
}

// The first use initializes the client; later ones go through the base's check.
void TVIVaTEFDVeSPague::VerificaAtivo() {
    if (!Inicializado())
        Inicializar();
    else
        TVIVaTEFDClass::VerificaAtivo();
}

// ---- frames ----

std::string TVIVaTEFDVeSPague::FrameParaLog(const TVIVaTEFDVeSPagueCmd& frame) const {
    // What the operator typed is not logged.
    std::string texto;
    for (const auto& linha : frame.Params()) {
        const std::string nome = TVIVaTEFDVeSPagueCmd::NomeDaLinha(linha);
        // A typed answer of four bytes appears as four asterisks; the other lines are logged as
        // they are.
        if (IgualSemCaixa(nome, kInformacao))
            texto += nome + "=\"" + std::string(frame.GetParamString(nome).size(), '*') + "\"\r\n";
        else
            texto += Win1252ParaUtf8(linha) + "\r\n";
    }
    return texto;
}

void TVIVaTEFDVeSPague::TransmitirFrame() {
    const std::string frame = FReqVS.FrameEnvio();
    GravaLog("TRANSMITINDO ->\r\n" + FrameParaLog(FReqVS));
    FSocket->Enviar(frame);
    // Raises on failure but leaves the code in the socket, where TrocarMensagem reads it again to
    // decide whether to reconnect.
    const int erro = FSocket->UltimoErro();
    GravaLog("  TRANSMITIDO, (" + std::to_string(erro) + ") " + std::strerror(erro) + "\r\n");
    if (erro != 0) throw EVIVaTEFDErro(TextoErro("Erro ao Transmitir Comando para V&SPague", erro));
}

// Sends a collection frame with return 9 and the next sequence number, 13 after 12. It does not
// read the answer; the loop in TrocarMensagem that called it does.
void TVIVaTEFDVeSPague::Interromper() {
    const int s = FReqVS.Sequencial();
    FReqVS.Clear();
    FReqVS.SetIsColeta(true);
    FReqVS.SetSequencial(s + 1);
    FReqVS.SetRetorno(9);
    TransmitirFrame();
}

void TVIVaTEFDVeSPague::TrocarMensagem() {
    if (!FSocket) throw EVIVaTEFDErro("TEF " + Name() + " não inicializado");
    // Emptied before sending, so that after a failed exchange callers do not take the previous
    // answer for the current one.
    FRespVS.Clear();

    try {
        TransmitirFrame();
    } catch (const EVIVaTEFDErro&) {
        const int erro = FSocket->UltimoErro();
        // Only a lost connection gets a second attempt: the socket is reopened and the same frame
        // sent again. Other send errors, and a failure of the second attempt, go to the caller.
        if (erro != ECONNRESET && erro != ENOTCONN && erro != EPIPE) throw;
        GravaLog("** Tentando Re-conexao");
        FecharSocket();
        Dono().Aguardar(1000);
        AbrirSocket();
        TransmitirFrame();
    }

    // Each slice ends after TimeOut ms without an answer; once
    // EsperaMaximaResposta seconds pass the operator is asked whether to go
    // on waiting. No interrupts the exchange; a second limit ends it.
    int64_t periodo = TickMs();
    bool interrompidoNoLimite = false;
    for (;;) {
        GravaLog("Aguardando Resposta do V&SPague");
        const std::string frame = FSocket->LerAte(FTerminador, FTimeOut);
        const int erro = FSocket->UltimoErro();
        if (erro == 0) {
            GravaLog("<- RECEBIDO\r\n" + Win1252ParaUtf8(frame));
            FRespVS.SetFrameEnvio(frame);
            const int retorno = FRespVS.Retorno();
            // Return 2 rejects the sequence number. The service's own number is adopted and the
            // same frame resent: if 7 was sent and the answer carries 4, it goes out again as 4.
            // The waiting time starts anew.
            if (retorno == 2) {
                FReqVS.SetSequencial(FRespVS.Sequencial());
                TransmitirFrame();
                periodo = TickMs();
                continue;
            }
            // May raise, but FRespVS keeps the answer, which NCN uses to look at the return code
            // afterwards.
            VerificarRetorno(retorno);
            return;
        }
        GravaLog("<- ERRO, (" + std::to_string(erro) + ") " + std::strerror(erro));
        // A timeout is the normal end of a slice and keeps the loop going; any other receive error
        // ends the exchange.
        if (erro != ETIMEDOUT) throw EVIVaTEFDErro(TextoErro("Erro ao Receber resposta do V&SPague", erro));

        bool interromper = false;
        // The event is called after each slice without an answer, so it can interrupt long before
        // the limit. After an interruption the loop goes on reading, because the service still has
        // to answer it.
        if (const auto& evento = Dono().EventoAguardaResp()) evento("23", 0, interromper);
        if (interromper) {
            GravaLog("** Interrompido pelo usuário **");
            Interromper();
            continue;
        }
        // Zero or less turns the limit off. It is checked only after a slice has run out, so the
        // question may come up to about one TimeOut late. The 64-bit product keeps a large number
        // of seconds from overflowing.
        if (EsperaMaximaResposta > 0 && TickMs() - periodo >= int64_t{EsperaMaximaResposta} * 1000) {
            if (interrompidoNoLimite)
                throw EVIVaTEFDErro(TextoErro("Erro ao Receber resposta do V&SPague", ETIMEDOUT));
            if (!ContinuarAguardando("23")) {
                GravaLog("** Interrompido pelo usuário **");
                Interromper();
                interrompidoNoLimite = true;
            }
            // Restarts the clock after either choice: going on grants another full period, and No
            // gives the service the same time to answer the interruption.
            periodo = TickMs();
        }
    }
}

void TVIVaTEFDVeSPague::VerificarRetorno(int Retorno) {
    // These returns are outcomes the callers handle themselves. Others raise with the service's
    // own message or, failing that, a text for 2, 5 or 8; without either text the method returns
    // and the caller has to check Retorno().
    if (Retorno == 0 || Retorno == 1 || Retorno == 3 || Retorno == 9) return;
    std::string msg = Win1252ParaUtf8(
        FRespVS.GetParamString(FRespVS.IsColeta() ? "automacao_coleta_mensagem" : "mensagem"));
    if (msg.empty()) {
        if (Retorno == 2)
            msg = "Sequencial Inválido";
        else if (Retorno == 5)
            msg = "Parâmetros insuficientes ou inválidos";
        else if (Retorno == 8)
            msg = "Tempo limite de espera excedido";
    }
    if (!msg.empty()) throw EVIVaTEFDSTSInvalido(msg);
}

// ---- sessions ----

void TVIVaTEFDVeSPague::AdotarSequenciaMenor() {
    // The number is only ever lowered: with 12 in the request an answer of 10 gives 10, while an
    // answer of 15 leaves 12.
    if (FRespVS.Sequencial() < FReqVS.Sequencial()) FReqVS.SetSequencial(FRespVS.Sequencial());
}

void TVIVaTEFDVeSPague::IniciarSessao() {
    // An exchange that fails raises at once; a service that keeps answering
    // something else than a started session is asked again under the retry
    // rule.
    std::exception_ptr falha;
    std::string ultimo;
    const bool ok = TentarComRepeticao(
        Dono(),
        [&] {
            FReqVS.SetServico("iniciar");
            FReqVS.AddParamString("aplicacao", Utf8ParaWin1252(Aplicacao));
            FReqVS.AddParamString("versao", Utf8ParaWin1252(AplicacaoVersao));
            try {
                TrocarMensagem();
            } catch (...) {
                // Keeps the exception and returns normally, so the retry rule sees a finished
                // attempt and does not repeat it. That is why falha has to be tested before ok
                // further down.
                falha = std::current_exception();
                return;
            }
            AdotarSequenciaMenor();
            // Return 1 alone is not enough; the answer must also name the "iniciar" service.
            if (FRespVS.Retorno() != 1 || FRespVS.Servico() != "iniciar")
                throw EVIVaTEFDErro("V&SPague não iniciou a sessão (retorno " +
                                    std::to_string(FRespVS.Retorno()) + ")");
        },
        [&](const std::string& erro) {
            ultimo = erro;
            GravaLog(Name() + " IniciarSessao: " + erro);
        });
    if (falha) std::rethrow_exception(falha);
    if (!ok) throw EVIVaTEFDErro(ultimo);
}

void TVIVaTEFDVeSPague::FinalizarSessao() {
    FReqVS.SetServico("finalizar");
    TrocarMensagem();
    AdotarSequenciaMenor();
}

void TVIVaTEFDVeSPague::RepetirFinalizarSessao() {
    std::string ultimo;
    const bool ok = TentarComRepeticao(
        Dono(),
        [&] {
            // Unlike in IniciarSessao, an exchange that raises is not set aside here but left to
            // the retry rule, just like a wrong return.
            FinalizarSessao();
            if (FRespVS.Retorno() != 1)
                throw EVIVaTEFDErro("V&SPague não finalizou a sessão (retorno " +
                                    std::to_string(FRespVS.Retorno()) + ")");
        },
        [&](const std::string& erro) {
            ultimo = erro;
            GravaLog(Name() + " FinalizarSessao: " + erro);
        });
    if (!ok) throw EVIVaTEFDErro(ultimo);
}

void TVIVaTEFDVeSPague::FinalizarRequisicao() {
    // The service may still be in the middle of a collection; its questions have to be answered
    // before the session can be closed.
    if (FRespVS.Retorno() == 0 && FRespVS.IsColeta()) ExecutarColeta();
    const std::string msg = Win1252ParaUtf8(
        FRespVS.GetParamString(FRespVS.IsColeta() ? "automacao_coleta_mensagem" : "mensagem"));
    // The message was taken beforehand because closing the session replaces FRespVS. It is shown
    // afterwards, so the session does not stay open until the operator presses OK.
    RepetirFinalizarSessao();
    if (!msg.empty()) Dono().DoExibeMsg(Op::opmOK, msg);
}

void TVIVaTEFDVeSPague::FinalizarDesfazimento() {
    // Read first, since the collection and the closing of the session both replace FRespVS. Only a
    // 9 present at this point raises, and not before the session is closed.
    const int inicio = FRespVS.Retorno();
    if (inicio == 0 && FRespVS.IsColeta()) ExecutarColeta();
    const std::string msg = Win1252ParaUtf8(
        FRespVS.GetParamString(FRespVS.IsColeta() ? "automacao_coleta_mensagem" : "mensagem"));
    RepetirFinalizarSessao();
    if (!msg.empty()) Dono().DoExibeMsg(Op::opmOK, msg);
    if (inicio == 9) throw EVIVaTEFDErro("A operação de desfazimento será reiniciada.");
}

// ---- transactions ----

int TVIVaTEFDVeSPague::ExecutarTransacao(const std::string& Transacao, const std::string& Header,
                                         const std::string& LinhaExtra, std::string DocumentoVinculado,
                                         const Currency& Valor) {
    // The flag is set while LerRespostaTransacao runs, which includes the operator's dialogs. It
    // stops an event handler from starting a second transaction over the same frames.
    if (FAguardandoResposta) throw EVIVaTEFDErro("Requisição anterior não concluida");
    // Set anew for each transaction. It turns on the confirmation questions in ExecutarColeta and
    // the early confirmation in ProcessarResposta.
    FCancelandoTransacao = MaiusculasPt(Transacao) == "ADMINISTRACAO CANCELAR";
    IniciarSessao();

    FReqVS.SetServico("executar");
    FReqVS.AddParamString("transacao", Utf8ParaWin1252(Transacao));
    // A zero value is left out of the request, as in ADM, which passes an empty Currency.
    if (Valor > Currency()) FReqVS.AddParamDouble("transacao_valor", Valor);
    if (!TransacaoOpcao.empty()) FReqVS.AddParamString("transacao_opcao", Utf8ParaWin1252(TransacaoOpcao));
    FReqVS.AddParamInteger("transacao_valor_ajuste", 0);
    // Already a complete parameter line built by Linha, so it is added as it is.
    if (!LinhaExtra.empty()) FReqVS.Params().push_back(LinhaExtra);

    TrocarMensagem();
    const int r = FRespVS.Retorno();
    // Cleared before the return code is checked, so that a refused transaction does not leave the
    // data of an earlier one behind.
    Resp().Clear();
    if (!Aprovado(r)) return r;

    if (DocumentoVinculado.empty()) DocumentoVinculado = std::to_string(IDSeq);
    const int sequencia = FReqVS.Sequencial();
    // Rounding comes before the integer division, which would cut off the rest: 10.505 becomes
    // 10.51, raw 105100, and 1051 cents; unrounded, 105050 would give 1050.
    const int64_t centavos = ArredondarMeioAfastado(Valor, 2).Raw() / 100;
    Resp().Conteudo.GravaInformacao(899, 100, Header);
    Resp().Conteudo.GravaInformacao(899, 101, std::to_string(sequencia));
    Resp().Conteudo.GravaInformacao(899, 102, Utf8ParaWin1252(DocumentoVinculado));
    Resp().Conteudo.GravaInformacao(899, 103, std::to_string(centavos));
    // What a later confirmation or undo needs: the transaction and its number, such as "X|12".
    // EnviarFinalizacao takes this form apart again.
    Resp().Conteudo.GravaInformacao(27, 0, Utf8ParaWin1252(Transacao) + "|" + std::to_string(sequencia));
    Resp().TipoGP = TVIVaTEFDTipo::gpVeSPague;

    // Nothing is written to a request file; Req() is filled because the processing of the response
    // works from it, as ProcessarResposta does with the header.
    Req().Clear();
    Req().SetHeader(Header);
    Req().SetID(sequencia);
    Req().SetDocumentoVinculado(DocumentoVinculado);
    Req().SetValorTotal(Valor);
    return r;
}

int TVIVaTEFDVeSPague::LerRespostaTransacao() {
    FAguardandoResposta = true;
    Dono().BloquearMouseTeclado(true);
    // Has to run on the error path too: a flag left set would make every later ExecutarTransacao
    // raise, and the mouse and keyboard would stay locked.
    auto liberar = [&] {
        FAguardandoResposta = false;
        Dono().BloquearMouseTeclado(false);
    };
    int r;
    try {
        r = FRespVS.Retorno();
        if (FRespVS.IsColeta()) {
            ExecutarColeta();
            // Read again because the collection has replaced FRespVS with the service's final
            // answer.
            r = FRespVS.Retorno();
        }
        if (Aprovado(r)) {
            // Replaces the number stored by ExecutarTransacao with that of the final answer. The
            // one inside 027-000 stays, as it identifies the transaction when it is confirmed or
            // undone.
            Resp().Conteudo.GravaInformacao(899, 101, std::to_string(FRespVS.Sequencial()));
            bool temComprovante = false;
            for (const auto& linha : FRespVS.Params()) {
                const std::string nome = TVIVaTEFDVeSPagueCmd::NomeDaLinha(linha);
                if (linha.find("transacao_comprovante_") != std::string::npos) temComprovante = true;
                // Control lines of the frame are not data of the transaction; the others are
                // stored under their own names with their raw values.
                if (nome.empty() ||
                    std::string_view("retorno,sequencial,servico").find(nome) != std::string::npos)
                    continue;
                RespVeSPague().GravaInformacao(nome, FRespVS.ValorBruto(nome));
            }
            // Such a transaction needs no confirmation: CNF and NCN send nothing for it.
            if (temComprovante && r == 1) Resp().Conteudo.ApagarChave(ChaveTEF(27, 0));
            // Comes after the removal of 027-000, because the properties are filled from Conteudo
            // and Finalizacao must come out empty in that case.
            Resp().ConteudoToProperty();
        }
    } catch (...) {
        liberar();
        throw;
    }
    liberar();
    return r;
}

// Answers the service's questions one by one: each round turns the question in FRespVS into a
// message, field or menu, sends the answer and receives the next question. It ends at a frame that
// is no collection or has a return other than 0, and leaves that frame in FRespVS for the caller.
void TVIVaTEFDVeSPague::ExecutarColeta() {
    std::vector<std::string> respostas;  // "sequence=answer", UTF-8
    bool perguntou = false;
    // The answers use the sequence numbers of the questions, so the request's own number is kept
    // and put back at the end, also after an exception.
    const int s0 = FReqVS.Sequencial();
    auto resposta = [&](int n) {
        // The equals sign is part of the prefix, so step 3 does not match an entry such as "31=x".
        // A step without an answer gives an empty text.
        const std::string prefixo = std::to_string(n) + "=";
        for (const auto& r : respostas)
            if (IniciaCom(r, prefixo)) return r.substr(prefixo.size());
        return std::string();
    };
    auto restaurar = [&] {
        FReqVS.Clear();
        FReqVS.SetIsColeta(false);
        FReqVS.SetSequencial(s0);
    };
    try {
        while (FRespVS.IsColeta() && FRespVS.Retorno() == 0) {
            bool cancelar = false;
            std::string respostaBytes;
            std::string prompt = Win1252ParaUtf8(FRespVS.GetParamString("automacao_coleta_mensagem"));
            const std::string mascara = Win1252ParaUtf8(FRespVS.GetParamString("automacao_coleta_mascara"));
            const std::string tipoTexto = FRespVS.GetParamString("automacao_coleta_tipo");
            const char tipo = tipoTexto.empty() ? ' ' : tipoTexto[0];
            const std::vector<std::string> opcoes = FRespVS.GetParamStrings("automacao_coleta_opcao");
            const std::vector<std::string> memo =
                Utf8(DividirLinhas(FRespVS.GetParamString("automacao_coleta_video_mensagem")));

            bool solicitando = false, valorCancelamento = false;
            if (FCancelandoTransacao) {
                const std::string maiusculo = MaiusculasPt(prompt);
                solicitando = maiusculo.find("SOLICITANDO") != std::string::npos;
                valorCancelamento = maiusculo == "VALOR CANCELAMENTO";
            }
            // The summary is shown at most once per collection, either here or after the cancelled
            // value was typed; perguntou covers both places.
            if (solicitando && !perguntou) {
                perguntou = true;
                if (Dono().DoExibeMsg(Op::opmYesNo,
                                      "Data da Venda: " + resposta(3) + "\r\nValor da Venda: " + resposta(5) +
                                          "\r\nDocto: " + resposta(4) +
                                          "\r\n\r\nConfirma o cancelamento desta transação?") == mrNo) {
                    prompt.clear();
                    cancelar = true;
                } else {
                    // Stays off for the confirmed cancellation until ProcessarResposta has printed
                    // the receipt or failed to.
                    SalvarArquivoBackup = false;
                }
            }

            // Once the operator said No to the summary nothing else is asked.
            if (!cancelar) {
                if (opcoes.empty()) {
                    // Without options, a type asks for a typed field; no type means the prompt is
                    // merely a message and the answer goes out empty.
                    if (tipo != ' ') {
                        // LerRespostaTransacao locked the mouse and keyboard, so they are released
                        // for the dialog and locked again after it.
                        Dono().BloquearMouseTeclado(false);
                        std::string digitado;
                        bool ok = false;
                        OnObtemCampo(prompt, mascara, tipo, digitado, ok);
                        Dono().BloquearMouseTeclado(true);
                        cancelar = !ok;
                        if (ok) respostaBytes = RespostaDigitada(digitado);
                    } else if (!prompt.empty()) {
                        Dono().DoExibeMsg(Op::opmExibirMsgOperador, prompt);
                    }
                } else if (opcoes.size() == 1) {
                    // A single option is chosen without asking the operator.
                    respostaBytes = opcoes[0];
                } else if (opcoes.size() == 2 && opcoes[0] == "Sim" && Win1252ParaUtf8(opcoes[1]) == "Não") {
                    // The two options become a yes/no question, and the option's original bytes
                    // are sent back rather than the converted text. Closing the question without a
                    // choice cancels.
                    const TModalResult mr = Dono().DoExibeMsg(Op::opmYesNo, prompt);
                    if (mr == mrYes)
                        respostaBytes = opcoes[0];
                    else if (mr == mrNo)
                        respostaBytes = opcoes[1];
                    else
                        cancelar = true;
                } else {
                    int item = -1;
                    Dono().BloquearMouseTeclado(false);
                    OnExibeMenu(prompt, Utf8(opcoes), memo, item);
                    Dono().BloquearMouseTeclado(true);
                    // The item starts at -1, so a menu closed without a choice, or an index
                    // outside the list, cancels the collection.
                    if (item >= 0 && item < static_cast<int>(opcoes.size()))
                        respostaBytes = opcoes[static_cast<size_t>(item)];
                    else
                        cancelar = true;
                }
            }

            // The answer has to carry the number of the question it belongs to.
            const int passo = FRespVS.Sequencial();
            FReqVS.Clear();
            FReqVS.SetIsColeta(true);
            FReqVS.SetSequencial(passo);
            if (!respostaBytes.empty()) {
                // Numeric answers are read in Brazilian format, so "1.234,56" is sent as the
                // number 1234.56; text that cannot be read is sent as zero.
                if (tipo == 'N')
                    FReqVS.AddParamDouble(
                        kInformacao,
                        TentarLerNumeroBR<Currency>(Win1252ParaUtf8(respostaBytes)).value_or(Currency()));
                else
                    FReqVS.AddParamString(kInformacao, respostaBytes);
                respostas.push_back(std::to_string(passo) + "=" + Win1252ParaUtf8(respostaBytes));
            }

            // This summary waits until the answer is in the list, because it shows the value just
            // typed, step 7.
            if (valorCancelamento && !perguntou) {
                perguntou = true;
                if (Dono().DoExibeMsg(Op::opmYesNo,
                                      "Data da Venda: " + resposta(3) + "\r\nValor da Venda: " + resposta(5) +
                                          "\r\nValor a Cancelar: " + resposta(7) +
                                          "\r\nDocto: " + resposta(4) +
                                          "\r\n\r\nConfirma o cancelamento desta transação?") == mrNo)
                    cancelar = true;
                else
                    SalvarArquivoBackup = false;
            }

            // A cancellation is also sent to the service, as return 9, and its answer is what
            // normally ends the loop.
            FReqVS.SetRetorno(cancelar ? 9 : 0);
            TrocarMensagem();
        }
    } catch (...) {
        restaurar();
        throw;
    }
    restaurar();
}

bool TVIVaTEFDVeSPague::ChamarCRT(const std::string& Transacao, const std::string& Header,
                                  const Currency& Valor, const std::string& IndiceFPG_ECF,
                                  const std::string& DocumentoVinculado) {
    // Checked before a session is opened. An approved payment is not closed here, as it stays
    // pending for the coupon; a refused one shows its message and closes the session at once.
    ValidarValorPagamento(Valor);
    int r = ExecutarTransacao(Transacao, Header, "", DocumentoVinculado, Valor);
    if (r == 0) r = LerRespostaTransacao();
    if (Aprovado(r))
        ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
    else
        FinalizarRequisicao();
    return Aprovado(r);
}

bool TVIVaTEFDVeSPague::CRT(const Currency& Valor, const std::string& IndiceFPG_ECF,
                            const std::string& DocumentoVinculado, int) {
    return ChamarCRT(TransacaoCRT, "CRT", Valor, IndiceFPG_ECF, DocumentoVinculado);
}

bool TVIVaTEFDVeSPague::CHQ(const Currency& Valor, const std::string& IndiceFPG_ECF,
                            const std::string& DocumentoVinculado, const std::string&, char,
                            const std::string&, TDateTime, const std::string&, const std::string&,
                            const std::string&, const std::string&, const std::string&, const std::string&,
                            const std::string&, const std::string&) {
    // The cheque's own data is not forwarded; only the value, the payment index and the linked
    // document are used.
    return ChamarCRT(TransacaoCHQ, "CHQ", Valor, IndiceFPG_ECF, DocumentoVinculado);
}

bool TVIVaTEFDVeSPague::ADM() {
    bool resultado = true;
    std::string transacao = Trim(TransacaoADM);
    // Without a configured transaction, the service is asked for its list and the operator
    // chooses. If nothing is chosen, no transaction runs and the result stays true.
    if (transacao.empty()) {
        IniciarSessao();
        FReqVS.SetServico("consultar");
        TrocarMensagem();
        if (FRespVS.Retorno() == 1) {
            const std::vector<std::string> lista = FRespVS.GetParamStrings("mensagem");
            std::vector<std::string> mantidas;
            for (const auto& item : lista) {
                // Card sales and cheque queries are left out.
                const std::string inicio = item.substr(0, 6);
                // Compares the first six bytes, so "Cartao Vender" gives "Cartao" and is dropped.
                if (inicio.empty() ||
                    std::string_view("Cartao|Cheque").find(inicio) == std::string_view::npos)
                    mantidas.push_back(item);
            }
            if (!mantidas.empty()) {
                std::stable_sort(
                    mantidas.begin(), mantidas.end(), [](const std::string& a, const std::string& b) {
                        return MinusculasPt(Win1252ParaUtf8(a)) < MinusculasPt(Win1252ParaUtf8(b));
                    });
                Dono().BloquearMouseTeclado(false);
                // Starts outside the menu: the full list is at least as long as the filtered one,
                // so an untouched index means no choice.
                int item = static_cast<int>(lista.size());
                OnExibeMenu("Escolha a Transação", Utf8(mantidas), {}, item);
                if (item >= 0 && item < static_cast<int>(mantidas.size()))
                    transacao = Win1252ParaUtf8(mantidas[static_cast<size_t>(item)]);
            }
        }
    }
    if (!transacao.empty()) {
        int r = ExecutarTransacao(transacao, "ADM", "", "", Currency());
        if (Aprovado(r)) r = LerRespostaTransacao();
        resultado = Aprovado(r);
        ProcessarResposta();
    }
    FReqVS.Clear();
    FRespVS.Clear();
    return resultado;
}

bool TVIVaTEFDVeSPague::CNC(std::string, std::string NSU, TDateTime, Currency Valor) {
    const std::string extra =
        NSU.empty() ? "" : TVIVaTEFDVeSPagueCmd::Linha("transacao_nsu", Utf8ParaWin1252(Trim(NSU)));
    // Only the NSU, when given, and the value are passed on; the service collects further details
    // from the operator.
    int r = ExecutarTransacao(TransacaoCNC, "CNC", extra, "", Valor);
    if (r == 0) r = LerRespostaTransacao();
    ProcessarResposta();
    return Aprovado(r);
}

void TVIVaTEFDVeSPague::EnviarFinalizacao(const std::string& Finalizacao, int Retorno) {
    // "X|12" gives the name X and the number 12. Without a bar the whole text is the number and
    // the name stays empty; a number that cannot be read becomes 0.
    const auto barra = Finalizacao.find('|');
    const std::string nome = barra == std::string::npos ? "" : Finalizacao.substr(0, barra);
    const std::string numero = barra == std::string::npos ? Finalizacao : Finalizacao.substr(barra + 1);
    const int sequencia = static_cast<int>(TextoParaInteiro(numero).value_or(0));
    FReqVS.SetServico("executar");
    FReqVS.AddParamString("transacao", Utf8ParaWin1252(nome));
    FReqVS.SetRetorno(Retorno);
    FReqVS.SetSequencial(sequencia);
    TrocarMensagem();
}

void TVIVaTEFDVeSPague::CNF(std::string, std::string, std::string Finalizacao, std::string) {
    // An empty Finalizacao marks a transaction that needs no confirmation; the session is still
    // closed.
    if (!Finalizacao.empty()) EnviarFinalizacao(Finalizacao, 0);
    FinalizarRequisicao();
}

void TVIVaTEFDVeSPague::NCN(std::string, std::string NSU, std::string Finalizacao, Currency Valor,
                            std::string) {
    if (Finalizacao.empty()) {
        FinalizarRequisicao();
        return;
    }
    try {
        EnviarFinalizacao(Finalizacao, 9);
        FinalizarRequisicao();
    } catch (const std::exception&) {
        // Return 5 sends the undo down another path, as a pending transaction found by its NSU in
        // a new session. Other failures go to the caller.
        if (FRespVS.Retorno() != 5) throw;
        DesfazerTransacaoPendente(NSU, Valor);
    }
}

void TVIVaTEFDVeSPague::DesfazerTransacaoPendente(const std::string& NSU, const Currency& Valor) {
    const std::string extra =
        NSU.empty() ? "" : TVIVaTEFDVeSPagueCmd::Linha("transacao_nsu", Utf8ParaWin1252(Trim(NSU)));
    if (TemPendencias) TransacaoOpcao = "Confirmar";
    int r = ExecutarTransacao(TransacaoPendente, "ADM", extra, "", Valor);
    if (r == 0) LerRespostaTransacao();
    if (TemPendencias) {
        // Reset before the call because FinalizarDesfazimento may raise, and the flag must not
        // survive into the next undo.
        TemPendencias = false;
        FinalizarDesfazimento();
    } else {
        ProcessarResposta();
    }
}

void TVIVaTEFDVeSPague::ATV() {
    // Opening and closing an empty session shows whether the service answers; either step raises
    // if its exchange fails.
    IniciarSessao();
    FinalizarSessao();
}

void TVIVaTEFDVeSPague::VerificarTransacoesPendentesClass(bool) {
    char estado;
    try {
        estado = Dono().EstadoECF();
    } catch (...) {
        // A printer whose state cannot be read is treated as 'O', which leads to cancelling the
        // pending transactions rather than reprocessing them.
        estado = 'O';
    }
    if (estado == 'N' || estado == 'O' || estado == 'P' || estado == 'V') {
        if (!ListarBackups().empty()) {
            Dono().DoExibeMsg(Op::opmOK,
                              "Há pelo menos uma transação PENDENTE.\r\n"
                              "Favor realizar o DESFAZIMENTO no menu Administrativo -> pedende.\r\n"
                              "Cancelar o cupom fiscal!");
            CancelarTransacoesPendentesClass();
        }
    } else {
        ReprocessarBackupsPendentes();
    }
}

// ---- responses ----

void TVIVaTEFDVeSPague::ProcessarResposta() {
    ExigirRequisicaoIniciada();
    GravaLog(Name() + " ProcessarResposta: " + Req().Header());
    Dono().SetEstadoResp(TVIVaTEFDRespEstado::respProcessando);

    // Without a receipt there is nothing to print or keep pending, so the operator's message is
    // shown and the session closed.
    if (Resp().QtdLinhasComprovante <= 0) {
        if (!Resp().TextoEspecialOperador.empty()) Dono().DoExibeMsg(Op::opmOK, Resp().TextoEspecialOperador);
        FinalizarRequisicao();
        return;
    }

    TVIVaTEFDRespostasPendentes& pendentes = Dono().RespostasPendentes();
    auto copia = std::make_unique<TVIVaTEFDRespVeSPague>();
    // The list gets a copy of its own, because the next transaction clears Resp().
    copia->Assign(Resp());
    TVIVaTEFDResp& pendente = pendentes.Add(std::move(copia));
    try {
        // A cancellation is confirmed before its receipt is printed, so a printing problem no
        // longer affects it.
        if (FCancelandoTransacao)
            CNF(pendente.Rede, pendente.NSU, pendente.Finalizacao, pendente.DocumentoVinculado);
        try {
            ImprimirRelatorio();
        } catch (...) {
            // Backups are turned on again whether printing succeeds or fails; otherwise later
            // transactions would run without them.
            SalvarArquivoBackup = true;
            throw;
        }
        SalvarArquivoBackup = true;
        if (const auto& ev = Dono().EventoDepoisConfirmarTransacoes()) ev(pendentes);
    } catch (...) {
        // The list is emptied on both paths, after the event has seen it. The reference pendente
        // is not valid beyond this point.
        pendentes.Clear();
        throw;
    }
    pendentes.Clear();
}

bool TVIVaTEFDVeSPague::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor) {
    // Set before the response is copied, so that the copies carry the payment index too.
    Resp().SetIndiceFPG_ECF(IndiceFPG_ECF);
    CopiarResposta();

    TVIVaTEFDRespostasPendentes& pendentes = Dono().RespostasPendentes();
    auto copia = std::make_unique<TVIVaTEFDRespVeSPague>();
    copia->Assign(Resp());
    TVIVaTEFDResp& pendente = pendentes.Add(std::move(copia));

    if (Dono().AutoEfetuarPagamento()) {
        bool pago = false;
        // Repeats the payment on the printer until it succeeds or the operator gives up. Only
        // printer errors lead to the question; other exceptions leave the method.
        for (;;) {
            try {
                Dono().ECFPagamento(IndiceFPG_ECF, Valor);
                // Lowered only once the printer has accepted the payment, so a retry does not
                // subtract twice: 50.00 less 20.00 leaves 30.00.
                pendentes.SaldoAPagar = ArredondarNBR5891(pendentes.SaldoAPagar - Valor, 2);
                pendente.SetOrdemPagamento(pendentes.Count() + 1);
                pago = true;
                break;
            } catch (const EVIVaTEFDECF&) {
            }
            if (Dono().DoExibeMsg(Op::opmYesNo, "Impressora não responde\r\nDeseja imprimir novamente ?") !=
                mrYes) {
                try {
                    // A failure to cancel the coupon is swallowed, so that the pending
                    // transactions are still cancelled below.
                    Dono().ComandarECF(TVIVaTEFDOperacaoECF::opeCancelaCupom);
                } catch (...) {
                }
                break;
            }
        }
        if (!pago) Dono().CancelarTransacoesPendentes();
    }

    // The coupon is closed only when nothing is left to pay; otherwise the sale waits for its next
    // payment. The receipts are printed after the coupon is finished.
    if (pendentes.SaldoRestante() <= Currency() && Dono().AutoFinalizarCupom()) {
        Dono().FinalizarCupom();
        Dono().ImprimirTransacoesPendentes();
    }
    return true;
}

}  // namespace pdv
