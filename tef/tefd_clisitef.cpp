/*
 * Runs card and check payments through the CliSiTef library, loaded at run time and called through
 * function pointers. Inicializar must come first: it binds the pointers and configures the
 * library. An operation then goes through Executar, which starts a function and, if the library
 * asks for more steps, loops in ContinuarFuncao, turning each command into a message, a menu or a
 * field event and sending the answer back. What the library reports gathers in the response
 * object, which is processed on a zero result. FinalizarTransacao closes the exchange, confirming
 * or undoing it, and drops the prepared answers.
 */
#include "tef/tefd_clisitef.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tef/tefd.h"
#include "tef/tefd_clientes.h"

namespace pdv {

namespace {

using Msg = TVIVaTEFDOperacaoMensagem;

// Returned by both the start and the continue call while the library still has steps to run; any
// other value is the final result.
constexpr int kContinua = 10000;
// 20000 bytes of text plus the closing zero.
constexpr int32_t kTamBuffer = 20001;
const char* const kNaoInicializado = "CliSiTEF não inicializado";

// The name of a "name=value" line, or empty.
std::string NomeParametro(const std::string& linha) {
    // Only the first "=" separates, so "A=b=c" has the name "A" and its value may hold further "="
    // signs.
    const auto igual = linha.find('=');
    return igual == std::string::npos ? std::string() : linha.substr(0, igual);
}

// The line of that name (letter case ignored), or npos.
size_t LinhaParametro(const std::vector<std::string>& linhas, const std::string& nome) {
    // With repeated names the first line wins, for reading and for replacing alike.
    for (size_t i = 0; i < linhas.size(); ++i)
        if (IgualSemCaixa(NomeParametro(linhas[i]), nome)) return i;
    return std::string::npos;
}

// A missing name and a present name with nothing after "=" both give an empty string, so callers
// cannot tell them apart.
std::string ValorParametro(const std::vector<std::string>& linhas, const std::string& nome) {
    const size_t i = LinhaParametro(linhas, nome);
    // The matched name is as long as `nome`, so skipping that length plus the "=" lands on the
    // value's first character.
    return i == std::string::npos ? std::string() : linhas[i].substr(nome.size() + 1);
}

// Brazilian money text: "1.000,50".
std::string TextoValor(const Currency& v) { return FormatarNumero(",0.00", v); }

int64_t Centavos(const Currency& v) { return ArredondarMeioAfastado(v, 2).Raw() / 100; }

// "@" and then "/n" as line breaks.
std::string TextoMensagem(const std::string& texto) {
    return SubstituirTexto(SubstituirTexto(texto, "@", "\r\n"), "/n", "\r\n");
}

// Keeps the length visible in the log but none of the content.
std::string Mascarado(const std::string& texto) { return std::string(TamanhoTexto(texto), '*'); }

// Card data the library hands over: never logged in clear.
bool DadoDeCartao(int tipo) { return tipo == 1002 || tipo == 1003; }

// Turns the configuration call's return code into the text that Inicializar throws.
const char* TextoErroConfiguracao(int r) {
    switch (r) {
        case 1:
            return "Endereço IP inválido ou não resolvido";
        case 2:
            return "Código da loja inválido";
        case 3:
            return "Código de terminal inválido";
        case 6:
            return "Erro na inicialização do TCP/IP";
        case 7:
            return "Falta de memória";
        case 8:
            return "Não encontrou a CliSiTef ou ela está com problemas";
        case 10:
            return "Erro de acesso na pasta CliSiTef (possível falta de permissão para escrita) \r\n"
                   "ou o PinPad não está devidamente configurado no arquivo CliSiTef.ini \r\n"
                   "ou parâmetros IdLoja e IdTerminal inválidos";
        case 11:
            return "Dados inválidos passados pela automação.";
        case 12:
            return "Modo seguro não ativo (possível falta de configuração no servidor SiTef do arquivo "
                   ".cha).";
        case 13:
            return "Caminho da DLL inválido (o caminho completo das bibliotecas está muito grande).";
        default:
            // No text means no error to Inicializar: 0 ends up here, and so does a code that is
            // not listed.
            return nullptr;
    }
}

// Digits of the trimmed value, zero-filled on the left to `n` (a longer
// one keeps its first `n`).
std::string CampoCheque(const std::string& valor, size_t n) {
    // Digits are extracted before the length is measured, so punctuation takes no room: "12-3"
    // with n = 4 gives "0123", while "123456" gives "1234".
    std::string d = ExtrairDigitos(Trim(valor));
    if (d.size() > n) return d.substr(0, n);
    // An empty value becomes all zeros, which keeps the later fields of the joined check data in
    // their positions.
    return std::string(n - d.size(), '0') + d;
}

}  // namespace

TVIVaTEFDClass* CriarTEFCliSiTef(TVIVaTEFD& dono) { return new TVIVaTEFDCliSiTef(dono); }

// The request, response and status file names and the program name stay empty because the exchange
// goes through library calls, not through files.
TVIVaTEFDCliSiTef::TVIVaTEFDCliSiTef(TVIVaTEFD& dono) : TVIVaTEFDClassBiblioteca(&dono, "libCliSiTef32I.so") {
    SetArqReq("");
    SetArqTmp("");
    SetArqResp("");
    SetArqSTS("");
    SetGPExeName("");
    // RespCliSiTef casts the response to this type without a check, so this replacement has to
    // stay, and any later one must be of the same type.
    SubstituirResp(std::make_unique<TVIVaTEFDRespCliSiTef>());
    SetTipo(TVIVaTEFDTipo::gpCliSiTef);
    SetName("CliSiTef");
}

TVIVaTEFDCliSiTef::~TVIVaTEFDCliSiTef() = default;

TVIVaTEFDRespCliSiTef& TVIVaTEFDCliSiTef::RespCliSiTef() {
    // Valid only because the constructor installed a response of this type.
    return static_cast<TVIVaTEFDRespCliSiTef&>(Resp());
}

// Without a configured number the current time serves as one: 14:05:09 gives "140509". Two calls
// may therefore differ, which is why IniciarFuncao asks once and reuses the result.
std::string TVIVaTEFDCliSiTef::DocumentoFiscal() const {
    return FDocumentoFiscal.empty() ? FormatDateTime("hhnnss", Agora()) : FDocumentoFiscal;
}

// The configured fiscal date and time, or the present moment when none was set.
TDateTime TVIVaTEFDCliSiTef::DataHoraFiscal() const {
    return FDataHoraFiscal.Vazio() ? Agora() : FDataHoraFiscal;
}

// Looks up the answer prepared for a field type, stored as a line such as "501=1"; empty when
// there is none.
std::string TVIVaTEFDCliSiTef::Resposta(int TipoCampo) const {
    return ValorParametro(FRespostas, std::to_string(TipoCampo));
}

// Keeps at most one line per field type: a new value replaces the old one, and an empty value
// removes the line. ContinuarFuncao picks these answers up when the library names the same type.
void TVIVaTEFDCliSiTef::DefinirResposta(int TipoCampo, const std::string& valor) {
    const std::string nome = std::to_string(TipoCampo);
    const size_t i = LinhaParametro(FRespostas, nome);
    if (valor.empty()) {
        if (i != std::string::npos) FRespostas.erase(FRespostas.begin() + static_cast<long>(i));
    } else if (i != std::string::npos) {
        FRespostas[i] = nome + "=" + valor;
    } else {
        FRespostas.push_back(nome + "=" + valor);
    }
}

// The requested number is ignored; two copies are set whatever the caller passes.
void TVIVaTEFDCliSiTef::DefinirNumVias(int) { TVIVaTEFDClass::DefinirNumVias(2); }

std::string TVIVaTEFDCliSiTef::DaBiblioteca(const std::string& texto) const {
    // Text is UTF-8 inside this program. When the library also speaks UTF-8, the trip through
    // Windows-1252 holds the text to that character set; otherwise the library's bytes are
    // Windows-1252 and only need converting.
    return UsaUTF8 ? Win1252ParaUtf8(Utf8ParaWin1252(texto)) : Win1252ParaUtf8(texto);
}

// The opposite direction of DaBiblioteca. The result may have fewer bytes than the input, since an
// accented letter takes two bytes in UTF-8 and one in Windows-1252, so length limits must be
// applied after this call.
std::string TVIVaTEFDCliSiTef::ParaBiblioteca(const std::string& texto) const {
    return UsaUTF8 ? Win1252ParaUtf8(Utf8ParaWin1252(texto)) : Utf8ParaWin1252(texto);
}

// Guards a call through a library pointer. The pointers are null after DescarregarDLL, and this
// turns such a call into an exception instead of a jump through null.
void TVIVaTEFDCliSiTef::ExigirCarregada(const void* funcao) const {
    if (!funcao) throw EVIVaTEFDErro(kNaoInicializado);
}

// ---- the library ----

void TVIVaTEFDCliSiTef::CarregarFuncoesDLL() {
    // The string is the name looked up in the library, so it has to keep the library's spelling
    // even if the member is renamed.
    Carregar(xConfiguraIntSiTefInterativoEx, "ConfiguraIntSiTefInterativoEx");
    Carregar(xIniciaFuncaoSiTefInterativo, "IniciaFuncaoSiTefInterativo");
    Carregar(xContinuaFuncaoSiTefInterativo, "ContinuaFuncaoSiTefInterativo");
    Carregar(xFinalizaTransacaoSiTefInterativo, "FinalizaTransacaoSiTefInterativo");
    Carregar(xEscreveMensagemPermanentePinPad, "EscreveMensagemPermanentePinPad");
    Carregar(xObtemQuantidadeTransacoesPendentes, "ObtemQuantidadeTransacoesPendentes");
    Carregar(xValidaCampoCodigoEmBarras, "ValidaCampoCodigoEmBarras");
    Carregar(xEnviaRecebeSiTefDireto, "EnviaRecebeSiTefDireto");
    Carregar(xVerificaPresencaPinPad, "VerificaPresencaPinPad");
}

void TVIVaTEFDCliSiTef::DescarregarDLL() {
    // The pointers are cleared before the library goes away, so none is left pointing into
    // unloaded code and ExigirCarregada can refuse later calls.
    xConfiguraIntSiTefInterativoEx = nullptr;
    xIniciaFuncaoSiTefInterativo = nullptr;
    xContinuaFuncaoSiTefInterativo = nullptr;
    xFinalizaTransacaoSiTefInterativo = nullptr;
    xEscreveMensagemPermanentePinPad = nullptr;
    xObtemQuantidadeTransacoesPendentes = nullptr;
    xValidaCampoCodigoEmBarras = nullptr;
    xEnviaRecebeSiTefDireto = nullptr;
    xVerificaPresencaPinPad = nullptr;
    DescarregarBiblioteca();
}

// All three conditions must hold: a software house is identified, the subtotal event is programmed
// and payments are not made automatically. The answer decides both the extra configuration
// parameter in Inicializar and the extra restriction in IniciarFuncao, so the two stay in step.
bool TVIVaTEFDCliSiTef::TratamentoSubtotal() const {
    return !Dono().Identificacao().SoftwareHouse().empty() && Dono().SubtotalizaProgramado() &&
           !Dono().AutoEfetuarPagamento();
}

// ---- start and end ----

void TVIVaTEFDCliSiTef::Inicializar() {
    // A repeated call does nothing, so parameters changed after a successful start take effect
    // only after DesInicializar and a new start.
    if (Inicializado()) return;
    // ContinuarFuncao calls these two events without testing them, so their absence is caught
    // here, before any transaction can begin.
    if (!OnExibeMenu) throw EVIVaTEFDErro("Evento \"OnExibeMenu\" não programado");
    if (!OnObtemCampo) throw EVIVaTEFDErro("Evento \"OnObtemCampo\" não programado");
    CarregarFuncoesDLL();

    // Zero or less leaves a port line given in ParametrosAdicionais untouched.
    if (PortaPinPad > 0) {
        // An existing line is overwritten rather than joined by a second one, so the name is not
        // added again on each start.
        const size_t i = LinhaParametro(ParametrosAdicionais, "PortaPinPad");
        const std::string linha = "PortaPinPad=" + std::to_string(PortaPinPad);
        if (i != std::string::npos)
            ParametrosAdicionais[i] = linha;
        else
            ParametrosAdicionais.push_back(linha);
    }
    // A value configured by hand takes precedence. Otherwise the software house name is fitted to
    // eight characters and "10" follows: "SOFTWAREXYZ" becomes "SOFTWARE10".
    if (ValorParametro(ParametrosAdicionais, "VersaoAutomacaoCielo").empty() && TratamentoSubtotal())
        ParametrosAdicionais.push_back(
            "VersaoAutomacaoCielo=" +
            EsquerdaTexto(CompletarADireita(Dono().Identificacao().SoftwareHouse(), 8), 8) + "10");
    // The lines "A=1" and "B=2" become "[A=1;B=2]", and no lines give "[]". Trimming comes before
    // the replacement so that an outer line break does not turn into a stray ";".
    const std::string parametros =
        "[" + SubstituirTexto(Trim(JuntarTexto(ParametrosAdicionais, "\r\n")), "\r\n", ";") + "]";

    GravaLog("*** ConfiguraIntSiTefInterativoEx. EnderecoIP: " + EnderecoIP + " CodigoLoja: " + CodigoLoja +
             " NumeroTerminal: " + NumeroTerminal + " Resultado: 0" + " ParametrosAdicionais: " + parametros);
    const int32_t r =
        xConfiguraIntSiTefInterativoEx(EnderecoIP.c_str(), CodigoLoja.c_str(), NumeroTerminal.c_str(), 0,
                                       ParaBiblioteca(parametros).c_str());
    // Throwing here leaves the client unmarked as initialized, so the next call goes through the
    // whole start again.
    if (const char* erro = TextoErroConfiguracao(r)) throw EVIVaTEFDErro(erro);

    GravaLog(Name() + " Inicializado CliSiTEF");
    // Pending transactions are handled before the client is marked as ready; if this throws, the
    // client still counts as not initialized.
    VerificarTransacoesPendentesClass(true);
    MarcarInicializado(true);
}

void TVIVaTEFDCliSiTef::DesInicializar() {
    // The library is unloaded before the base class ends its own part; a new Inicializar has to
    // load the functions again.
    DescarregarDLL();
    TVIVaTEFDClass::DesInicializar();
}

// There is no separate program to start: the library runs inside this process, so a request for
// activation is an error.
void TVIVaTEFDCliSiTef::AtivarGP() { throw EVIVaTEFDErro("CliSiTef não pode ser ativado localmente"); }

// ---- one function ----

int TVIVaTEFDCliSiTef::IniciarFuncao(int Funcao, const std::string& Operacao, const Currency& Valor,
                                     std::string Documento, std::string Restricoes) {
    // Starts one library function and returns its raw code. A result of 10000 means that
    // ContinuarFuncao must follow; Executar does both in the right order.
    ExigirCarregada(reinterpret_cast<const void*>(xIniciaFuncaoSiTefInterativo));
    // Settled once here, so the request, the library and the stored response carry the same
    // document number, even when it comes from the clock.
    if (Documento.empty()) Documento = DocumentoFiscal();
    Req().SetDocumentoVinculado(Documento);
    Req().SetValorTotal(Valor);
    // The flag is set for as long as ContinuarFuncao runs. An event handler that tries to start
    // another operation from inside the loop is therefore stopped here.
    if (FAguardandoResposta) throw EVIVaTEFDErro("Requisição anterior não concluida");
    // Only payments by card or check get the mark, and only once: "[10]" becomes
    // "[10]{TipoTratamento=4}", while a caller's text that already has it is left alone.
    if (Restricoes.find("{TipoTratamento=4}") == std::string::npos &&
        (Operacao == "CRT" || Operacao == "CHQ") && TratamentoSubtotal())
        Restricoes += "{TipoTratamento=4}";
    // From here until FinalizarTransacao, ExigirRequisicaoIniciada lets its callers through.
    fIniciouRequisicao = true;

    // Date and time come from a single reading, so they cannot fall on different sides of
    // midnight.
    const TDateTime quando = DataHoraFiscal();
    const std::string data = FormatDateTime("yyyymmdd", quando), hora = FormatDateTime("hhnnss", quando);
    const std::string valor = TextoValor(Valor);
    // Empties the list of finished documents, which FinalizarTransacao consults, so that a number
    // used before can be finalized again in this operation.
    LimparDocumentos();
    GravaLog("*** IniciaFuncaoSiTefInterativo. Modalidade: " + std::to_string(Funcao) + " Valor: " + valor +
             " Documento: " + Documento + " Data: " + data + " Hora: " + hora + " Operador: " + Operador +
             " Restricoes: " + Restricoes);
    // The converted strings are temporaries; they live until the call returns, which is as long as
    // their c_str pointers are needed here.
    const int32_t r = xIniciaFuncaoSiTefInterativo(
        Funcao, valor.c_str(), ParaBiblioteca(Documento).c_str(), data.c_str(), hora.c_str(),
        ParaBiblioteca(Operador).c_str(), ParaBiblioteca(Restricoes).c_str());

    // The response is emptied and given its heading whatever the library returned, so data from
    // the previous operation does not remain even after a failed start.
    Resp().Clear();
    ++IDSeq;
    // Field 899 holds this program's own data: the operation, the sequence number, the document
    // and the amount in cents, so 1000.50 is stored as "100050". Text goes in as Windows-1252, as
    // for the fields stored in ContinuarFuncao.
    Resp().Conteudo.GravaInformacao(899, 100, Operacao);
    Resp().Conteudo.GravaInformacao(899, 101, std::to_string(IDSeq));
    Resp().Conteudo.GravaInformacao(899, 102, Utf8ParaWin1252(Documento));
    Resp().Conteudo.GravaInformacao(899, 103, std::to_string(Centavos(Valor)));
    Resp().TipoGP = TVIVaTEFDTipo::gpCliSiTef;
    return r;
}

int TVIVaTEFDCliSiTef::ContinuarFuncao() {
    IVIVaTEFDDono& dono = Dono();
    TVIVaTEFDRespCliSiTef& resp = RespCliSiTef();
    // `continua` is the order given to the library on the next call: 0 goes on, 1 goes back and -1
    // gives up.
    int32_t continua = 0, tipoCampo = 0, sts = 0;
    int16_t proximoComando = 0, tamanhoMinimo = 0, tamanhoMaximo = 0;
    // One buffer serves both directions: the library writes its text into it, and the answer is
    // copied back into it before the next call.
    std::vector<char> buffer(kTamBuffer, '\0');
    std::string resposta, respostaLog, titulo;
    bool interromper = false, voltarMenu = false, digitado = true;

    fIniciouRequisicao = true;
    // These flags describe the current operation only, but they outlive this method because
    // FinalizarTransacao reads them later.
    fCancelamento = fReimpressao = false;
    fArqBackUp.clear();
    FAguardandoResposta = true;
    dono.BloquearMouseTeclado(true);

    // Runs on the normal exit and on an exception alike. Without it after a failure, keyboard and
    // mouse would stay blocked and IniciarFuncao would refuse each later request.
    auto concluir = [&] {
        // The backup serves only while the loop is running; once the response is complete it is
        // deleted.
        if (!fArqBackUp.empty() && ArquivoExiste(fArqBackUp)) ::remove(fArqBackUp.c_str());
        dono.BloquearMouseTeclado(false);
        if (LogDebug) GravaLog(TextoParaLog(resp.Conteudo));
        // Fills the response's properties from the collected content, so it has to wait until the
        // last field has arrived.
        resp.ConteudoToProperty();
        FAguardandoResposta = false;
    };
    // An operator's field: the events run with keyboard and mouse free.
    auto campo = [&](const std::string& texto, TVIVaTEFDCliSiTefOperacaoCampo operacao) {
        dono.BloquearMouseTeclado(false);
        // When the event is called, `resposta` already holds the answer prepared for this field
        // type, if there is one.
        OnObtemCampo(texto, tamanhoMinimo, tamanhoMaximo, tipoCampo, operacao, resposta, digitado,
                     voltarMenu);
        dono.BloquearMouseTeclado(true);
        respostaLog = Mascarado(resposta);
    };

    try {
        do {
            // Logs the masked form of the previous answer, never the typed text itself.
            GravaLog("ContinuaFuncaoSiTefInterativo, Chamando: Continua = " + std::to_string(continua) +
                     " Buffer = " + respostaLog);
            sts = xContinuaFuncaoSiTefInterativo(&proximoComando, &tipoCampo, &tamanhoMinimo, &tamanhoMaximo,
                                                 buffer.data(), kTamBuffer, continua);
            // An order to go back or give up counts for one call only.
            continua = 0;
            // The search stops at the end of the buffer, so text without a closing zero is not
            // read past it.
            const size_t tam = strnlen(buffer.data(), buffer.size());
            const std::string texto = DaBiblioteca(TrimDireita(std::string(buffer.data(), tam)));
            // Each step starts without an answer, so one field's reply cannot slip into the next.
            // `titulo` is not reset here because the title arrives in an earlier step than the
            // menu that shows it.
            resposta.clear();
            respostaLog.clear();
            voltarMenu = false;
            digitado = true;
            GravaLog("ContinuaFuncaoSiTefInterativo, Retornos: STS = " + std::to_string(sts) +
                     " ProximoComando = " + std::to_string(proximoComando) +
                     " TipoCampo = " + std::to_string(tipoCampo) + " Buffer = " +
                     (proximoComando == 0 && DadoDeCartao(tipoCampo) ? Mascarado(texto) : texto) +
                     " Tam.Min = " + std::to_string(tamanhoMinimo) +
                     " Tam.Max = " + std::to_string(tamanhoMaximo));

            if (sts == kContinua) {
                if (tipoCampo > 0) {
                    // A prepared answer goes back to the library as it is unless the command below
                    // replaces it; this is how CHQ and CNC supply their data.
                    resposta = Resposta(tipoCampo);
                    respostaLog = Mascarado(resposta);
                }
                const std::string mensagem = TextoMensagem(texto);
                const bool manter = tipoCampo == 5005;
                switch (proximoComando) {
                    // Command 0 delivers data and asks nothing of the operator; the value is
                    // stored in the response under its field type.
                    case 0:
                        resp.GravaInformacao(tipoCampo, Utf8ParaWin1252(texto));
                        switch (tipoCampo) {
                            case 15:
                            case 25:
                            case 29:
                                // For these types the arrival of the field is what counts, so
                                // "True" is recorded whatever text came with it, even none.
                                resp.GravaInformacao(tipoCampo, "True");
                                break;
                            case 56:
                            case 57:
                            case 58:
                                // Makes FinalizarTransacao return without calling the library,
                                // since a reprint leaves nothing to confirm or undo.
                                fReimpressao = true;
                                break;
                            case 110:
                                // Remembered for FinalizarTransacao, which closes a cancellation
                                // with 1 even when asked not to confirm.
                                fCancelamento = true;
                                break;
                            case 133:
                            case 952:
                                // Saves the response as collected up to this point. If both types
                                // arrive in one operation, CopiarResposta deletes the first copy
                                // before making the second.
                                fArqBackUp = CopiarResposta();
                                break;
                            default:
                                break;
                        }
                        break;
                    case 1:
                        dono.DoExibeMsg(Msg::opmExibirMsgOperador, mensagem, manter);
                        break;
                    case 2:
                        dono.DoExibeMsg(Msg::opmExibirMsgCliente, mensagem, manter);
                        break;
                    case 3:
                        dono.DoExibeMsg(Msg::opmExibirMsgOperador, mensagem, manter);
                        dono.DoExibeMsg(Msg::opmExibirMsgCliente, mensagem, manter);
                        break;
                    case 4:
                        // Kept for the next menu command; command 14 clears it.
                        titulo = texto;
                        break;
                    case 11:
                        dono.DoExibeMsg(Msg::opmRemoverMsgOperador, "", manter);
                        break;
                    case 12:
                        dono.DoExibeMsg(Msg::opmRemoverMsgCliente, "", manter);
                        break;
                    case 13:
                        dono.DoExibeMsg(Msg::opmRemoverMsgOperador, "", manter);
                        dono.DoExibeMsg(Msg::opmRemoverMsgCliente, "", manter);
                        break;
                    case 14:
                        titulo.clear();
                        break;
                    case 20:
                        // The library expects "0" for yes and "1" for no; any result other than
                        // mrYes counts as no.
                        resposta = dono.DoExibeMsg(Msg::opmYesNo, texto.empty() ? "CONFIRMA ?" : texto,
                                                   manter) == mrYes
                                       ? "0"
                                       : "1";
                        // A bare yes or no reveals nothing, so it is logged unmasked.
                        respostaLog = resposta;
                        if (tipoCampo == 5013 && resposta == "1") interromper = false;
                        break;
                    case 21: {
                        std::vector<std::string> opcoes = DividirTexto(texto, ";");
                        // A list that ends in ";" splits into one empty item too many:
                        // "1:Debito;2:Credito;" gives three, and the last is dropped so that it
                        // does not show up in the menu.
                        if (!opcoes.empty() && opcoes.back().empty()) opcoes.pop_back();
                        int item = -1;
                        // The menu needs the operator's input, so the block is lifted just for the
                        // event.
                        dono.BloquearMouseTeclado(false);
                        OnExibeMenu(titulo, opcoes, item, voltarMenu);
                        dono.BloquearMouseTeclado(true);
                        if (!voltarMenu) {
                            // The handler's index is checked before use. The initial -1, left when
                            // nothing is chosen, fails the test and ends in giving up.
                            if (item >= 0 && item < static_cast<int>(opcoes.size())) {
                                const std::string& opcao = opcoes[static_cast<size_t>(item)];
                                // Only the part before ":" is the answer: choosing "2:Credito"
                                // sends "2". An option without ":" is sent whole.
                                resposta = opcao.substr(0, opcao.find(':'));
                            } else {
                                digitado = false;
                            }
                        }
                        respostaLog = resposta;
                        break;
                    }
                    case 22:
                        dono.DoExibeMsg(Msg::opmOK, texto.empty() ? "PRESSIONE <ENTER>" : texto, manter);
                        break;
                    case 23: {
                        interromper = false;
                        // The event is optional. When it is set, each wait step gives it a chance
                        // to end the operation, which sends -1 on the next call.
                        if (const auto& ev = dono.EventoAguardaResp()) ev("23", 0, interromper);
                        if (interromper) continua = -1;
                        break;
                    }
                    case 30:
                        campo(texto, TVIVaTEFDCliSiTefOperacaoCampo::tcString);
                        // Only what the response reads is kept (and written
                        // to backups): not every typed field.
                        if (TVIVaTEFDRespCliSiTef::TipoLido(tipoCampo))
                            resp.GravaInformacao(tipoCampo, Utf8ParaWin1252(resposta));
                        break;
                    case 31:
                        campo(texto, TVIVaTEFDCliSiTefOperacaoCampo::tcCMC7);
                        break;
                    case 34: {
                        campo(texto, TVIVaTEFDCliSiTefOperacaoCampo::tcDouble);
                        // Text that cannot be read as a number counts as zero. The amount is then
                        // written again in one format, so "1000,5" goes to the library as
                        // "1.000,50".
                        const Currency v = TentarLerNumeroBR<Currency>(Trim(resposta)).value_or(Currency());
                        resposta = TextoValor(v);
                        respostaLog = Mascarado(resposta);
                        break;
                    }
                    case 35:
                        campo(texto, TVIVaTEFDCliSiTefOperacaoCampo::tcBarCode);
                        break;
                    default:
                        break;
                }
            } else {
                GravaLog("*** ContinuaFuncaoSiTefInterativo, Finalizando: STS = " + std::to_string(sts));
            }

            // Going back takes precedence over giving up when both are signalled in the same step.
            if (voltarMenu)
                continua = 1;
            else if (!digitado || interromper)
                continua = -1;
            // The step being left may have messages on display; both the operator's and the
            // customer's are removed.
            if ((voltarMenu && sts == kContinua) || !digitado) {
                dono.DoExibeMsg(Msg::opmRemoverMsgOperador, "");
                dono.DoExibeMsg(Msg::opmRemoverMsgCliente, "");
            }
            // Converted first and cut afterwards, because the limit counts the library's bytes. At
            // most 20000 are kept, leaving room for the closing zero.
            const std::string bytes = ParaBiblioteca(resposta).substr(0, kTamBuffer - 1);
            // The whole buffer is zeroed first; otherwise a short answer such as "1" would be
            // followed by the rest of the library's longer text.
            std::fill(buffer.begin(), buffer.end(), '\0');
            std::memcpy(buffer.data(), bytes.data(), bytes.size());
        } while (sts == kContinua);
    } catch (...) {
        // The state is put back before the exception goes on to the caller.
        concluir();
        throw;
    }
    concluir();
    return sts;
}

int TVIVaTEFDCliSiTef::Executar(int Funcao, const std::string& Operacao, const Currency& Valor,
                                const std::string& Documento, const std::string& Restricoes) {
    // A start that returns anything but 10000 has no further steps, and its code is the result.
    // Callers treat 0 as success and hand the rest to TratarErro.
    int r = IniciarFuncao(Funcao, Operacao, Valor, Documento, Restricoes);
    if (r == kContinua) r = ContinuarFuncao();
    return r;
}

void TVIVaTEFDCliSiTef::TratarErro(int Retorno) {
    // With this option off no message appears, and the caller's return value is the only sign of
    // failure.
    if (!ExibirErroRetorno) return;
    std::string texto;
    switch (Retorno) {
        case -1:
            texto = "Módulo não inicializado";
            break;
        case -2:
            texto = "Operação cancelada pelo operador";
            break;
        case -3:
            texto = "Fornecido um código de função inválido";
            break;
        case -4:
            texto = "Falta de memória para rodar a função";
            break;
        case -5:
            // This code ends without a message to the operator.
            return;
        case -6:
            texto = "Operação cancelada pelo usuário";
            break;
        case -40:
            texto = "Transação negada pelo SiTef";
            break;
        case -43:
            texto = "Falha no pinpad";
            break;
        case -50:
            texto = "Transação não segura";
            break;
        case -100:
            texto = "Erro interno do módulo";
            break;
        default:
            // Codes not listed are told apart by sign: -9 is reported as an internal error and 51
            // as a refusal by the authorizer, each with its number.
            texto = Retorno < 0
                        ? "Erros detectados internamente pela rotina (" + std::to_string(Retorno) + ")"
                        : "Negada pelo autorizador (" + std::to_string(Retorno) + ")";
    }
    Dono().DoExibeMsg(Msg::opmOK, texto);
}

// ---- operations ----

void TVIVaTEFDCliSiTef::ATV() {
    // Runs without an amount, a document or the configured restrictions, unlike ADM, which passes
    // Restricoes on.
    const int r = Executar(OperacaoATV, "ATV", Currency(), "", "");
    if (r == 0)
        ProcessarResposta();
    else
        TratarErro(r);
}

bool TVIVaTEFDCliSiTef::ADM() {
    // An empty document makes IniciarFuncao use the fiscal document number or the current time.
    const int r = Executar(OperacaoADM, "ADM", Currency(), "", Restricoes);
    if (r != 0) {
        TratarErro(r);
        return false;
    }
    ProcessarResposta();
    return true;
}

bool TVIVaTEFDCliSiTef::CRT(const Currency& Valor, const std::string& IndiceFPG_ECF,
                            const std::string& DocumentoVinculado, int) {
    // A zero amount skips the validation, so the operation can be started without a value.
    if (Valor != Currency()) ValidarValorPagamento(Valor);
    const int r =
        Executar(OperacaoCRT, "CRT", Valor, DocumentoVinculado, Restricoes.empty() ? "[10]" : Restricoes);
    if (r != 0) {
        TratarErro(r);
        return false;
    }
    // The library's success is not yet the method's: the result is that of registering the
    // payment.
    return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

bool TVIVaTEFDCliSiTef::CHQ(const Currency& Valor, const std::string& IndiceFPG_ECF,
                            const std::string& DocumentoVinculado, const std::string& CMC7, char TipoPessoa,
                            const std::string& DocumentoPessoa, TDateTime DataCheque,
                            const std::string& Banco, const std::string& Agencia,
                            const std::string& AgenciaDC, const std::string& Conta,
                            const std::string& ContaDC, const std::string& Cheque,
                            const std::string& ChequeDC, const std::string& Compensacao) {
    // The amount is validated only when there is both a linked document and a value.
    if (!DocumentoVinculado.empty() && Valor != Currency()) ValidarValorPagamento(Valor);
    // The check's data are laid out as prepared answers before Executar, because ContinuarFuncao
    // looks them up by field type as the library asks. They stay until FinalizarTransacao clears
    // them.
    DefinirResposta(501, TipoPessoa == 'J' ? "1" : "0");
    if (!DocumentoPessoa.empty()) DefinirResposta(502, ExtrairDigitos(Trim(DocumentoPessoa)));
    if (!DataCheque.Vazio()) DefinirResposta(506, FormatDateTime("ddmmyyyy", DataCheque));
    // Type 517 has two forms: "1:" with the magnetic line as read, or "0:" with 29 digits in
    // fields of 3, 3, 4, 1, 10, 1, 6 and 1. Clearing code "18", bank "1" and branch "123" begin it
    // as "0:0180010123". Order and widths are fixed, since no separators mark the fields.
    if (!CMC7.empty())
        DefinirResposta(517, "1:" + CMC7);
    else
        DefinirResposta(517, "0:" + CampoCheque(Compensacao, 3) + CampoCheque(Banco, 3) +
                                 CampoCheque(Agencia, 4) + CampoCheque(AgenciaDC, 1) +
                                 CampoCheque(Conta, 10) + CampoCheque(ContaDC, 1) + CampoCheque(Cheque, 6) +
                                 CampoCheque(ChequeDC, 1));
    const int r =
        Executar(OperacaoCHQ, "CHQ", Valor, DocumentoVinculado, Restricoes.empty() ? "[15;25]" : Restricoes);
    if (r != 0) {
        TratarErro(r);
        return false;
    }
    return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

bool TVIVaTEFDCliSiTef::CNC(std::string, std::string NSU, TDateTime DataHoraTransacao, Currency Valor) {
    // The same amount is prepared for two field types, here without the thousands separator that
    // TextoValor writes.
    DefinirResposta(146, FormatarNumero("0.00", Valor));
    DefinirResposta(147, FormatarNumero("0.00", Valor));
    DefinirResposta(515, FormatDateTime("ddmmyyyy", DataHoraTransacao));
    DefinirResposta(516, NSU);
    // The amount is passed as zero because the original sale's value, date and NSU travel in the
    // prepared answers above.
    const int r = Executar(OperacaoCNC, "CNC", Currency(), "", "");
    if (r != 0) {
        TratarErro(r);
        return false;
    }
    ProcessarResposta();
    return true;
}

bool TVIVaTEFDCliSiTef::PRE(const Currency& Valor, const std::string&, int) {
    // Of the parameters only the amount is used; the document falls back to the one IniciarFuncao
    // chooses.
    const int r = Executar(OperacaoPRE, "PRE", Valor, "", Restricoes);
    if (r != 0) {
        TratarErro(r);
        return false;
    }
    ProcessarResposta();
    return true;
}

void TVIVaTEFDCliSiTef::CNF(std::string, std::string, std::string, std::string DocumentoVinculado) {
    // Only the document number matters to this library; the other arguments of the common
    // interface are ignored.
    FinalizarTransacao(true, DocumentoVinculado);
}

void TVIVaTEFDCliSiTef::NCN(std::string, std::string, std::string, Currency, std::string DocumentoVinculado) {
    // Shares one path with CNF, so a document settled by either of them is not sent again by the
    // other.
    FinalizarTransacao(false, DocumentoVinculado);
}

void TVIVaTEFDCliSiTef::FinalizarTransacao(bool Confirma, const std::string& DocumentoVinculado) {
    // Cleared before the early return below, so one operation's prepared answers do not reach the
    // next even when the library is not called.
    FRespostas.clear();
    fIniciouRequisicao = false;
    if (fReimpressao || DocumentoProcessado(DocumentoVinculado)) return;
    ExigirCarregada(reinterpret_cast<const void*>(xFinalizaTransacaoSiTefInterativo));
    // Marked before the call, so a second confirmation or undo for the same document returns
    // early, even if something after this line throws.
    MarcarDocumento(DocumentoVinculado);

    const TDateTime agora = Agora();
    const std::string data = FormatDateTime("yyyymmdd", agora), hora = FormatDateTime("hhnnss", agora);
    // A cancellation is sent as 1 in both cases: with fCancelamento set, even NCN closes it as
    // confirmed, and the message below tells the operator that it was carried out.
    const int16_t valor = (Confirma || fCancelamento) ? 1 : 0;
    GravaLog(std::string("*** FinalizaTransacaoSiTefInterativo. Confirma: ") + (Confirma ? "SIM" : "NAO") +
             " Documento: " + DocumentoVinculado + " Data: " + data + " Hora: " + hora);
    xFinalizaTransacaoSiTefInterativo(valor, ParaBiblioteca(DocumentoVinculado).c_str(), data.c_str(),
                                      hora.c_str());

    if (Confirma) return;
    if (fCancelamento) {
        Dono().DoExibeMsg(Msg::opmOK, "Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n" +
                                          Resp().NSU + "\r\n(Para Cielo utilizar os 6 últimos dígitos.)");
        return;
    }
    // Looking up the printer's state may throw, and that must not hide the outcome from the
    // operator. A failed lookup counts as 'O', which gives the message without the request to
    // retain the receipt.
    char estado;
    try {
        estado = Dono().EstadoECF();
    } catch (...) {
        estado = 'O';
    }
    Dono().DoExibeMsg(Msg::opmOK, estado == 'O' ? "Transação não efetuada."
                                                : "Transação não efetuada.\r\nFavor reter o Cupom");
}

// ---- direct calls ----

int TVIVaTEFDCliSiTef::DefineMensagemPermanentePinPad(const std::string& Mensagem) {
    ExigirCarregada(reinterpret_cast<const void*>(xEscreveMensagemPermanentePinPad));
    // The library's code is returned unchanged; it does not pass through TratarErro.
    return xEscreveMensagemPermanentePinPad(ParaBiblioteca(Mensagem).c_str());
}

// Counts the pending transactions of one day and one receipt; only the date part of `Data` is
// sent.
int TVIVaTEFDCliSiTef::ObtemQuantidadeTransacoesPendentes(TDateTime Data, const std::string& CupomFiscal) {
    ExigirCarregada(reinterpret_cast<const void*>(xObtemQuantidadeTransacoesPendentes));
    return xObtemQuantidadeTransacoesPendentes(FormatDateTime("yyyymmdd", Data).c_str(),
                                               ParaBiblioteca(CupomFiscal).c_str());
}

int TVIVaTEFDCliSiTef::ValidaCampoCodigoEmBarras(const std::string& Dados, int16_t& Tipo) {
    ExigirCarregada(reinterpret_cast<const void*>(xValidaCampoCodigoEmBarras));
    GravaLog("ValidaCodigoEmBarras -> Dados:" + Dados, true);
    // The library writes the kind of barcode into `Tipo`, while the return value says how the
    // check went.
    return xValidaCampoCodigoEmBarras(ParaBiblioteca(Dados).c_str(), &Tipo);
}

bool TVIVaTEFDCliSiTef::VerificaPresencaPinPad() {
    ExigirCarregada(reinterpret_cast<const void*>(xVerificaPresencaPinPad));
    GravaLog("VerificaPresencaPinpad", true);
    // Only 1 counts as present; any other code, errors included, gives false.
    return xVerificaPresencaPinPad() == 1;
}

int TVIVaTEFDCliSiTef::EnviaRecebeSiTefDireto(int16_t RedeDestino, int16_t FuncaoSiTef, int16_t OffsetCartao,
                                              const std::string& DadosTx, std::string& DadosRx,
                                              int16_t& CodigoResposta, int16_t TempoEsperaRx,
                                              const std::string& CuponFiscal, bool Confirmar) {
    ExigirCarregada(reinterpret_cast<const void*>(xEnviaRecebeSiTefDireto));
    const TDateTime agora = Agora();
    const std::string data = FormatDateTime("yyyymmdd", agora), hora = FormatDateTime("hhnnss", agora);
    // Zero-filled, with the same capacity as the buffer of the interactive loop.
    std::vector<char> rx(kTamBuffer, '\0');
    // What is sent may carry card data: only its size is logged.
    GravaLog("EnviaRecebeSiTefDireto -> Rede:" + std::to_string(RedeDestino) + ", Funcao:" +
                 std::to_string(FuncaoSiTef) + ", OffSetCartao:" + std::to_string(OffsetCartao) +
                 ", DadosTX:" + std::to_string(DadosTx.size()) + " bytes" + ", TimeOut" +
                 std::to_string(TempoEsperaRx) + " Cupom:" + CuponFiscal + ", " +
                 (Confirmar ? "Confirmar" : "NAO Confirmar"),
             true);
    // The size passed is one more than the text's, to count the closing zero. The data go out byte
    // for byte, without the conversion applied to the operator's name.
    const int32_t r = xEnviaRecebeSiTefDireto(
        RedeDestino, FuncaoSiTef, OffsetCartao, DadosTx.c_str(), static_cast<int32_t>(DadosTx.size() + 1),
        rx.data(), kTamBuffer, &CodigoResposta, TempoEsperaRx, CuponFiscal.c_str(), data.c_str(),
        hora.c_str(), ParaBiblioteca(Operador).c_str(), Confirmar ? 1 : 0);
    // The return value doubles as the number of bytes received. A negative code gives length 0 and
    // so an empty `DadosRx`, and a large one is capped at 20000, inside the buffer.
    const size_t n = std::min<size_t>(static_cast<size_t>(std::max(r, 0)), rx.size() - 1);
    DadosRx = TrimDireita(std::string(rx.data(), n));
    return r;
}

// ---- response processing ----

std::string TVIVaTEFDCliSiTef::CopiarResposta() {
    // Removes the backup of an earlier step before the base class makes a new one, so the path in
    // fArqBackUp is not overwritten while its file still exists.
    if (!Trim(fArqBackUp).empty()) {
        if (ArquivoExiste(fArqBackUp)) {
            ::remove(fArqBackUp.c_str());
            // Whether the deletion worked is judged by the file's presence, not by the result of
            // remove. The exception passes through ContinuarFuncao, which restores its state
            // first.
            if (ArquivoExiste(fArqBackUp))
                throw EVIVaTEFDArquivo("Não foi possivel apagar o arquivo \"" + fArqBackUp + "\" de backup!");
        }
        fArqBackUp.clear();
    }
    return TVIVaTEFDClass::CopiarResposta();
}

void TVIVaTEFDCliSiTef::ProcessarResposta() {
    GravaLog(Name() + " ProcessarResposta: " + Resp().Header);
    // Passes along a new, empty response of this client's own type and gives up its ownership.
    ImprimirRespostaAdministrativa(std::make_unique<TVIVaTEFDRespCliSiTef>());
}

bool TVIVaTEFDCliSiTef::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor) {
    // The base class registers the payment and returns whether it was accepted; this client
    // supplies its response type and the question shown when printing fails.
    return RegistrarPagamento(IndiceFPG_ECF, Valor, std::make_unique<TVIVaTEFDRespCliSiTef>(),
                              "Erro na impressão.\r\nDeseja tentar novamente ?");
}

void TVIVaTEFDCliSiTef::ExigirRequisicaoIniciada() {
    // Passes only between IniciarFuncao or ContinuarFuncao, which set the flag, and
    // FinalizarTransacao, which clears it.
    if (!fIniciouRequisicao) throw EVIVaTEFDErro("Nenhuma Requisição Iniciada");
}

}  // namespace pdv
