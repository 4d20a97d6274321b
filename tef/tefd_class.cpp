/*
 * Exchanges request, status and response files with an external payment manager and ties the
 * result to the fiscal printer and the owner's list of pending transactions. A request goes
 * through IniciarRequisicao, field setters and FinalizarRequisicao, which waits for the status
 * file; operations with a result then read the response and finalise it. All cycles share FReq,
 * FResp and the same file names, so a nested confirmation or activity check overwrites them, and
 * values needed later must be copied first. Approved payments leave .tef backups, from which
 * Inicializar confirms or undoes whatever an earlier run left open.
 */
#include "tef/tefd_class.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/log.h"
#include "platform/processo.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tef/tefd_banese.h"
#include "tef/tefd_resp_clisitef.h"
#include "tef/tefd_resp_txt.h"
#include "tef/tefd_resp_vespague.h"
#include "tef/tefd_ticketcar.h"

namespace pdv {

namespace {

// Card data that is neither logged in clear nor kept in backups: the
// expiry (300-001) and the holder's name (300-002).
// The library clients keep them as 1002-000 and 1003-000.
const std::string kChavesCartao[] = {ChaveTEF(300, 1), ChaveTEF(300, 2), ChaveTEF(1002, 0),
                                     ChaveTEF(1003, 0)};

// The added blank lets an entry with an empty value match even when its trailing blank was
// trimmed: "740-000 =" still counts as key 740-000.
bool LinhaDaChave(const std::string& linha, const std::string& chave) {
    return (linha + " ").compare(0, chave.size() + 3, chave + " = ") == 0;
}

bool ChaveDeCartao(const std::string& linha) {
    for (const auto& chave : kChavesCartao)
        if (LinhaDaChave(linha, chave)) return true;
    return false;
}

// The card number (740-000) is kept and logged with no more than its first
// six and last four digits; a number too short for that is masked whole.
// Other characters (blanks, a mask already applied) stay as they are.
const std::string kChaveNumeroCartao = ChaveTEF(740, 0);

// Positions are counted in digits, not characters, so blanks do not shift the mask: "1234 5678
// 9012 3456" becomes "1234 56** **** 3456". With 10 digits or fewer, each digit is replaced.
std::string MascararNumeroCartao(std::string numero) {
    const size_t digitos = ExtrairDigitos(numero).size();
    size_t k = 0;
    for (char& c : numero) {
        if (!std::isdigit(static_cast<unsigned char>(c))) continue;
        if (digitos <= 10 || (k >= 6 && k + 4 < digitos)) c = '*';
        ++k;
    }
    return numero;
}

std::string LinhaComCartaoMascarado(const std::string& linha) {
    if (!LinhaDaChave(linha, kChaveNumeroCartao)) return linha;
    // The limit matters for an entry without a value: "740-000 =" has 9 characters, and substr
    // from position 10 would throw.
    const size_t valor = std::min(linha.size(), kChaveNumeroCartao.size() + 3);
    return linha.substr(0, valor) + MascararNumeroCartao(linha.substr(valor));
}

std::string Dinheiro(const Currency& v) { return FormatarNumero("0.00", v); }

std::string Via(const char* texto, int via) { return std::string(texto) + std::to_string(via) + "ª Via"; }

}  // namespace

// Runs the action in rounds of three attempts and asks the operator after each failed round,
// showing the last error. The action may run many times, so it must be able to start again after a
// partial failure. False means that the operator gave up.
bool TentarComRepeticao(IVIVaTEFDDono& dono, const std::function<void()>& acao,
                        const std::function<void(const std::string&)>& log) {
    for (;;) {
        std::string erro;
        for (int tentativa = 0; tentativa < 3; ++tentativa) {
            // The pause comes only between attempts, not before the first.
            if (tentativa > 0) dono.Aguardar(dono.EsperaSleep());
            try {
                acao();
                return true;
            } catch (const std::exception& e) {
                erro = e.what();
            } catch (...) {
                erro = "Erro desconhecido";
            }
            if (log) log(erro);
        }
        if (dono.DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmYesNo,
                            erro + "\r\n\r\nDeseja tentar novamente ?") != mrYes)
            return false;
    }
}

// ---- construction and settings ----

TVIVaTEFDClass::TVIVaTEFDClass(TVIVaComponent* AOwner) : TVIVaComponent(AOwner) {
    // The owner must implement IVIVaTEFDDono, because printer commands, messages, events and the
    // pending list are reached through it. Creation fails at once with any other owner.
    FDono = dynamic_cast<IVIVaTEFDDono*>(AOwner);
    if (!FDono) throw EVIVaTEFDErro("TVIVaTEFDClass deve ser criado por TVIVaTEFD");
    const TDateTime agora = Agora();
    // Request numbers start from the seconds since midnight, so a restart seldom repeats recent
    // ones: at 08:00:00 the start is 28800, and the first request gets 28801.
    IDSeq = static_cast<int>(SecondsBetween(agora, DateOf(agora)));
    FReq = std::make_unique<TVIVaTEFDReq>();
    FResp = std::make_unique<TVIVaTEFDResp>();
    FDono->SetEstadoReq(TVIVaTEFDReqEstado::reqNenhum);
    FDono->SetEstadoResp(TVIVaTEFDRespEstado::respNenhum);
}

TVIVaTEFDClass::~TVIVaTEFDClass() = default;

// The type is held both here and in the response object. SetTipo and SubstituirResp each bring the
// two into line, so they may be called in either order.
void TVIVaTEFDClass::SetTipo(TVIVaTEFDTipo valor) {
    FTipo = valor;
    FResp->TipoGP = valor;
}

// Takes ownership of the new object and destroys the old one, so references into the previous
// response become invalid.
void TVIVaTEFDClass::SubstituirResp(std::unique_ptr<TVIVaTEFDResp> resp) {
    FResp = std::move(resp);
    FResp->TipoGP = FTipo;
}

void TVIVaTEFDClass::SetInicializado(bool valor) {
    if (valor)
        Inicializar();
    else
        DesInicializar();
}

void TVIVaTEFDClass::SetArqReq(const std::string& valor) { FArqReq = NomeArquivoLocal(valor); }
void TVIVaTEFDClass::SetArqTmp(const std::string& valor) { FArqTmp = NomeArquivoLocal(valor); }
void TVIVaTEFDClass::SetArqResp(const std::string& valor) { FArqResp = NomeArquivoLocal(valor); }
void TVIVaTEFDClass::SetArqSTS(const std::string& valor) { FArqSTS = NomeArquivoLocal(valor); }
void TVIVaTEFDClass::SetGPExeName(const std::string& valor) { FGPExeName = NomeArquivoLocal(valor); }

void TVIVaTEFDClass::DefinirNumVias(int Value) { FNumVias = Value; }

// A drive letter with a colon or a backslash anywhere marks a Windows path, which is mapped;
// "/tmp/req.001" is returned unchanged. With aparar false, surrounding blanks are kept as part of
// the name.
std::string TVIVaTEFDClass::NomeArquivoLocal(const std::string& valor, bool aparar) {
    const std::string v = aparar ? Trim(valor) : valor;
    const bool windows = (v.size() >= 2 && std::isalpha(static_cast<unsigned char>(v[0])) && v[1] == ':') ||
                         v.find('\\') != std::string::npos;
    return windows ? MapearCaminhoWindows(v) : v;
}

// Recovery uses this to read backups into the class that belongs to the client type. A type
// without a case of its own falls back to the text response, so a client with another response
// class needs a case here.
std::unique_ptr<TVIVaTEFDResp> TVIVaTEFDClass::CriarResposta(TVIVaTEFDTipo Tipo) {
    // The library and TCP clients' response classes join here with them.
    switch (Tipo) {
        case TVIVaTEFDTipo::gpCliSiTef:
            return std::make_unique<TVIVaTEFDRespCliSiTef>();
        case TVIVaTEFDTipo::gpCliDTEF:
            return std::make_unique<TVIVaTEFDRespCliDTEF>();
        case TVIVaTEFDTipo::gpBanese:
            return std::make_unique<TVIVaTEFDRespBanese>();
        case TVIVaTEFDTipo::gpTicketCar:
            return std::make_unique<TVIVaTEFDRespTicketCar>();
        case TVIVaTEFDTipo::gpVeSPague:
            return std::make_unique<TVIVaTEFDRespVeSPague>();
        default:
            return std::make_unique<TVIVaTEFDRespTXT>();
    }
}

// ---- helpers ----

void TVIVaTEFDClass::VerificaInicializado() {
    // Inicializar must set the flag before it starts its own requests, since they pass through
    // this check too.
    if (!FInicializado)
        throw EVIVaTEFDGPNaoInicializado("Gerenciador Padrão: " + Name() + " não foi inicializado");
}

// The event handler sees the line first and can set tratado to keep it out of the log file. Traduz
// makes unreadable bytes legible before either of them gets the line.
void TVIVaTEFDClass::GravaLog(const std::string& AString, bool Traduz) {
    const std::string linha = Traduz ? TraduzirBytesLegiveis(AString) : AString;
    bool tratado = false;
    if (const auto& ev = FDono->EventoGravarLog()) ev(FDono->GPAtual(), linha, tratado);
    if (!tratado) GravarLinhaLog(ArqLOG, linha, TCarimboLog::Traco);
}

// Success is judged by the file being gone, not by the result of unlink, so deleting a missing
// file is no error. The empty name is skipped for clients that leave the base's file names unset.
void TVIVaTEFDClass::ApagarArquivo(const std::string& nome) {
    if (nome.empty()) return;
    ::unlink(nome.c_str());
    if (ArquivoExiste(nome)) throw EVIVaTEFDArquivo("Erro ao apagar o arquivo:\r\n" + nome);
}

// The client's name is part of the prefix, so each client finds its own backups. A folder that
// cannot be opened gives an empty list.
std::vector<std::string> TVIVaTEFDClass::ListarBackups() {
    const std::string pasta = FDono->PathBackup();
    const std::string prefixo = "VIVa_" + Name() + "_";
    std::vector<std::string> nomes;
    if (DIR* d = ::opendir(pasta.c_str())) {
        while (const dirent* e = ::readdir(d)) {
            const std::string nome = e->d_name;
            if (nome.size() >= prefixo.size() + 4 && IniciaCom(nome, prefixo) && TerminaCom(nome, ".tef"))
                nomes.push_back(nome);
        }
        ::closedir(d);
    }
    // The directory gives no useful order. Numbers are padded to three digits, so up to 999 the
    // text order is also the number order.
    std::sort(nomes.begin(), nomes.end());
    for (auto& n : nomes) n = pasta + "/" + n;
    return nomes;
}

// Works on a copy, so the response in memory keeps its full card data while the file gets none of
// the keys in kChavesCartao and only a masked card number.
void TVIVaTEFDClass::GravarBackup(const TVIVaTEFDResp& resp, const std::string& nome) {
    TVIVaTEFDArquivo copia = resp.Conteudo;
    for (const auto& chave : kChavesCartao) copia.ApagarChave(chave);
    // The loop reads the original lines because the copy is changed inside it; the clear entry is
    // removed before the masked one is added.
    for (const auto& linha : resp.Conteudo.Linhas())
        if (LinhaDaChave(linha, kChaveNumeroCartao)) {
            copia.ApagarChave(kChaveNumeroCartao);
            copia.AdicionarLinha(LinhaComCartaoMascarado(linha));
        }
    copia.GravarArquivo(nome, true, true);
}

// Applies the same protection as the backups, but keeps the key of a hidden entry visible so that
// the log still shows that it was present.
std::string TVIVaTEFDClass::TextoParaLog(const TVIVaTEFDArquivo& conteudo) {
    std::string texto;
    for (const auto& linha : conteudo.Linhas()) {
        if (!texto.empty()) texto += "\r\n";
        if (ChaveDeCartao(linha))
            texto += linha.substr(0, linha.find(" = ") + 3) + kSegredoMascarado;
        else
            texto += Win1252ParaUtf8(LinhaComCartaoMascarado(linha));
    }
    return texto;
}

// Empty fields and a zero amount are left out, so the result may be empty; callers test for that
// before they add blank lines to a message.
std::string TVIVaTEFDClass::DetalhesTransacao(const std::string& Rede, const std::string& NSU,
                                              const Currency& Valor) {
    std::string detalhes;
    if (!Rede.empty()) detalhes += "Rede: " + Rede + "\r\n";
    if (!NSU.empty()) detalhes += "NSU: " + NSU + "\r\n";
    if (Valor != Currency()) detalhes += "Valor: " + Dinheiro(Valor);
    return detalhes;
}

void TVIVaTEFDClass::AvisarTransacaoNaoDesfeita(const std::string& Rede, const std::string& NSU,
                                                const Currency& Valor) {
    std::string msg =
        "Transação TEF não pode ser desfeita automaticamente.\r\nEfetue o cancelamento no gerenciador.";
    const std::string detalhes = DetalhesTransacao(Rede, NSU, Valor);
    if (!detalhes.empty()) msg += "\r\n\r\n" + detalhes;
    // The details are made for a message box; their line breaks become blanks here so that the log
    // entry stays on one line.
    GravaLog(Name() + " Transação não desfeita: " + SubstituirTexto(detalhes, "\r\n", " "));
    FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmOK, msg);
}

// The event is called on each turn with the seconds elapsed, and once with -1 at the end, also
// when an exception ends the wait. While the wait lasts, FAguardandoResposta makes
// IniciarRequisicao refuse a new request, which could otherwise start from an event handler.
bool TVIVaTEFDClass::AguardarResposta(const std::string& Arquivo, const std::function<bool()>& chegou) {
    const auto& evento = FDono->EventoAguardaResp();
    const int64_t inicio = TickMs();
    int64_t periodo = inicio;
    bool interromper = false;
    bool recebido = false;
    FAguardandoResposta = true;
    auto terminar = [&] {
        FAguardandoResposta = false;
        if (evento) evento(Arquivo, -1, interromper);
    };
    try {
        for (;;) {
            FDono->Aguardar(FDono->EsperaSleep());
            if (evento) evento(Arquivo, static_cast<int>((TickMs() - inicio) / 1000), interromper);
            // Arrival is tested before the interruption, so an answer that comes in the same turn
            // as a cancel is still taken.
            if (chegou()) {
                recebido = true;
                break;
            }
            if (interromper) break;
            // A limit of zero or less means that the wait has no time limit and ends only by
            // arrival, interruption or an exception.
            if (EsperaMaximaResposta > 0 && TickMs() - periodo >= int64_t{EsperaMaximaResposta} * 1000) {
                if (!ContinuarAguardando(Arquivo)) break;
                // Only the period of the question starts again. The event goes on counting from
                // the first moment: with a limit of 30, a Yes is followed by 31, 32 and so on.
                periodo = TickMs();
            }
        }
    } catch (...) {
        terminar();
        throw;
    }
    terminar();
    return recebido;
}

bool TVIVaTEFDClass::ContinuarAguardando(const std::string& Arquivo) {
    GravaLog(Name() + " Sem resposta em " + std::to_string(EsperaMaximaResposta) + " segundos: " + Arquivo);
    return FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmYesNo,
                             "O gerenciador padrão " + Name() +
                                 " não respondeu.\r\nDeseja continuar aguardando ?") == mrYes;
}

bool TVIVaTEFDClass::AguardarArquivo(const std::string& Arquivo) {
    return AguardarResposta(Arquivo, [&] { return ArquivoExiste(Arquivo); });
}

// ---- request cycle ----

void TVIVaTEFDClass::ExigirRequisicaoIniciada() {
    // A header is present from IniciarRequisicao until FReq is cleared, so an empty one means that
    // no request is open.
    if (Trim(FReq->Header()).empty()) throw EVIVaTEFDErro("Nenhuma Requisição Iniciada");
}

// Prepares the shared objects and files for one request. Confirmations and the activity check come
// first because they run complete cycles of their own on the same objects; done later, they would
// destroy the new request.
void TVIVaTEFDClass::IniciarRequisicao(const std::string& AHeader, int AID) {
    if (FAguardandoResposta) throw EVIVaTEFDErro("Requisição anterior não concluida");
    GravaLog(Name() + " IniciarRequisicao: " + AHeader);
    VerificaInicializado();
    // With several cards in one sale, earlier approvals are confirmed before the next one is
    // requested. The CNF cycles started from here do not come back to this branch, as their header
    // is neither CRT nor CHQ.
    if ((AHeader == "CRT" || AHeader == "CHQ") && FDono->MultiplosCartoes()) ConfirmarTransacoesAnteriores();
    // ATV is excluded because VerificaAtivo itself sends ATV and would call itself without end.
    if (AHeader != "ATV") VerificaAtivo();

    FDono->SetEstadoReq(TVIVaTEFDReqEstado::reqIniciando);
    FReq->Clear();
    FResp->Clear();
    // Leftover files are removed before writing, so that an old status or response cannot be taken
    // for the answer to this request.
    ApagarArquivo(FArqTmp);
    ApagarArquivo(FArqReq);
    ApagarArquivo(FArqResp);
    ApagarArquivo(FArqSTS);

    // A positive AID becomes the new base of the sequence: after 500, the next request without a
    // number gets 501.
    IDSeq = AID > 0 ? AID : IDSeq + 1;
    FReq->SetHeader(AHeader);
    FReq->SetID(IDSeq);
    FReq->Conteudo.GravarArquivo(FArqTmp);
}

// Writes what the owner's identification provides and skips empty parts. The capabilities entry is
// written only when at least one identification entry was.
void TVIVaTEFDClass::GravarIdentificacao() {
    const TVIVaTEFDIdentificacao& id = FDono->Identificacao();
    bool gravou = false;
    if (!(id.NomeAplicacao() + id.VersaoAplicacao()).empty()) {
        FReq->GravaInformacao(701, 0, Trim(id.NomeAplicacao() + " " + id.VersaoAplicacao()));
        gravou = true;
    }
    if (!id.RegistroCertificacao().empty()) {
        FReq->GravaInformacao(738, 0, id.RegistroCertificacao());
        gravou = true;
    }
    if (!id.RazaoSocial().empty()) {
        FReq->GravaInformacao(716, 0, id.RazaoSocial());
        gravou = true;
    }
    int capacidades = 0;
    const bool saque = FDono->SuportaSaque(), desconto = FDono->SuportaDesconto();
    if (FDono->AutoEfetuarPagamento()) {
        // With automatic payment only one of the two abilities can be announced: withdrawal alone
        // gives 1, discount alone gives 2, and both together give 0, which writes no entry.
        capacidades = (saque && !desconto) ? 1 : (desconto && !saque) ? 2 : 0;
    } else {
        // Here the values add up: withdrawal and discount give 3, and all four abilities give 1 +
        // 2 + 64 + 128 = 195.
        if (saque) capacidades += 1;
        if (desconto) capacidades += 2;
        if (FDono->SuportaReajusteValor()) capacidades += 64;
        if (FDono->SuportaNSUEstendido()) capacidades += 128;
    }
    if (gravou && capacidades > 0) FReq->GravaInformacao(706, 0, std::to_string(capacidades));
}

// Publishes the request and waits for the manager's status file, not yet for the response. A
// missing status throws EVIVaTEFDGPNaoResponde, which VerificaAtivo relies on to detect an
// inactive manager.
void TVIVaTEFDClass::FinalizarRequisicao() {
    ExigirRequisicaoIniciada();
    FDono->SetEstadoReq(TVIVaTEFDReqEstado::reqCriandoArquivo);
    // The last chance for the application to add entries, since the closing entry 999-999 is
    // written just below.
    if (const auto& ev = FDono->EventoAntesFinalizarRequisicao()) ev(*FReq);

    const std::string prefixo = Name() + " FinalizarRequisicao: " + FReq->Header();
    GravaLog(prefixo + ", Fechando arquivo: " + FArqTmp);
    FReq->Conteudo.GravaInformacao(999, 999, "0");
    FReq->Conteudo.GravarArquivo(FArqTmp, true);
    if (LogDebug) GravaLog(TextoParaLog(FReq->Conteudo));

    GravaLog(prefixo + ", Renomeando: " + FArqTmp + " para: " + FArqReq);
    // The manager finds the request only under its final name, and the rename happens after the
    // file has been fully written, so a half-written request is not picked up.
    if (::rename(FArqTmp.c_str(), FArqReq.c_str()) != 0)
        throw EVIVaTEFDArquivo("Erro ao Renomear:\r\n" + FArqTmp + "para:" + "\r\n" + FArqReq);

    FDono->SetEstadoReq(TVIVaTEFDReqEstado::reqAguardandoResposta);
    const int64_t limite = TickMs() + int64_t{EsperaSTS} * 1000;
    FAguardandoResposta = true;
    GravaLog(prefixo + ", Aguardando: " + FArqSTS);

    const auto& evento = FDono->EventoAguardaResp();
    bool interromper = false;
    bool recebido = false;
    // The flag is cleared before the event is called, so that an exception from the handler does
    // not leave the client blocked for later requests.
    auto terminar = [&] {
        FAguardandoResposta = false;
        if (evento) evento(FArqSTS, -1, interromper);
        GravaLog(prefixo + ", Fim da Espera de: " + FArqSTS + " " + (recebido ? "Recebido" : "Não recebido"));
    };
    try {
        do {
            FDono->Aguardar(FDono->EsperaSleep());
            if (evento) {
                // This event counts down, unlike the one in AguardarResposta: it receives the
                // seconds left, and once the limit has passed, the seconds beyond it as a positive
                // number.
                const int64_t resta = limite - TickMs();
                evento(FArqSTS, static_cast<int>((resta < 0 ? -resta : resta) / 1000), interromper);
            }
            // The loop tests the file at least once, even when EsperaSTS is zero, and an
            // interruption does not discard a status found in the same turn.
            recebido = ArquivoExiste(FArqSTS);
        } while (!recebido && TickMs() <= limite && !interromper);
    } catch (...) {
        terminar();
        throw;
    }
    terminar();

    if (!recebido) throw EVIVaTEFDGPNaoResponde("O gerenciador padrão " + Name() + " não está ativo !");

    FDono->SetEstadoReq(TVIVaTEFDReqEstado::reqConferindoResposta);
    GravaLog(prefixo + ", Verificando conteudo de: " + FArqSTS);
    // The status goes into the same object as the later response; LerRespostaRequisicao clears it
    // before reading.
    FResp->LeArquivo(FArqSTS);
    ::unlink(FArqTmp.c_str());
    ::unlink(FArqSTS.c_str());

    // A status that belongs to another request makes the exchange unusable: the response file and
    // both objects are cleared, so nothing of it reaches the next request.
    if (!ConferirResposta()) {
        ApagarArquivo(FArqResp);
        FReq->Clear();
        FResp->Clear();
        throw EVIVaTEFDSTSInvalido("Falha na comunicação com o Gereciador Padrão: " + Name());
    }
    FDono->SetEstadoReq(TVIVaTEFDReqEstado::reqFinalizada);
}

// Only text responses carry the header, number and trailer to compare; other response classes are
// accepted as they are. An empty trailer fails the check even when header and number match.
bool TVIVaTEFDClass::ConferirResposta() {
    if (!dynamic_cast<TVIVaTEFDRespTXT*>(FResp.get())) return true;
    return FResp->Header == FReq->Header() && FResp->ID == FReq->ID() && !FResp->Trailer.empty();
}

// Loads the response into FResp and leaves its file on disk. Callers delete that file through
// FinalizarResposta, or keep it while the payment is pending.
void TVIVaTEFDClass::LerRespostaRequisicao() {
    ExigirRequisicaoIniciada();
    FResp->Clear();
    const std::string header = FReq->Header();
    // The operator may need the keyboard while the manager works. CNF and ATV keep the lock, as
    // they may run in the middle of printing or of another request.
    if (header != "CNF" && header != "ATV" && FDono->TecladoBloqueado()) FDono->BloquearMouseTeclado(false);
    FDono->SetEstadoResp(TVIVaTEFDRespEstado::respAguardandoResposta);
    const std::string prefixo = Name() + " LerRespostaRequisicao: " + header;

    // Runs after success and failure alike: the request file is removed so that the manager does
    // not find it again, and the type is set anew on the freshly read response.
    auto finalizar = [&] {
        FResp->TipoGP = FTipo;
        FDono->SetEstadoResp(TVIVaTEFDRespEstado::respNenhum);
        ApagarArquivo(FArqReq);
    };
    try {
        for (;;) {
            GravaLog(prefixo + ", Aguardando: " + FArqResp);
            const bool recebido = AguardarArquivo(FArqResp);
            GravaLog(prefixo + ", Fim da Espera de: " + FArqResp + " " +
                     (recebido ? "Recebido" : "Não recebido"));
            GravaLog(prefixo + ", Verificando conteudo de: " + FArqResp);
            FResp->LeArquivo(FArqResp);
            if (!ConferirResposta()) {
                // A response of an older request: thrown away, and the wait goes on.
                GravaLog(prefixo + ", Arquivo inválido desprezado: \"" + FArqResp + "\"\r\n" +
                         TextoParaLog(FResp->Conteudo));
                FResp->Clear();
                ApagarArquivo(FArqResp);
                // When the wait ended without a file, another turn would only repeat it, so the
                // loop stops with a cleared response, which callers see as one that lacks its
                // data.
                if (!recebido) break;
                continue;
            }
            if (LogDebug) GravaLog(TextoParaLog(FResp->Conteudo));
            break;
        }
    } catch (...) {
        finalizar();
        throw;
    }
    finalizar();
}

// Closes the cycle and empties both objects. ApagarArqResp is false for an approved payment, whose
// response file stays until the transaction is confirmed or undone.
void TVIVaTEFDClass::FinalizarResposta(bool ApagarArqResp) {
    FDono->SetEstadoResp(TVIVaTEFDRespEstado::respConcluida);
    GravaLog(Name() + " FinalizarResposta: " + FReq->Header());
    if (ApagarArqResp) ApagarArquivo(FArqResp);
    FReq->Clear();
    FResp->Clear();
}

// Saves FResp under the first free number and records that name in it. Files are not overwritten:
// with 001 and 003 present, the next backup becomes 002.
std::string TVIVaTEFDClass::CopiarResposta() {
    const std::string pasta = FDono->PathBackup();
    std::string nome;
    for (int n = 1;; ++n) {
        nome = pasta + "/VIVa_" + Name() + "_" + Int64ComZeros(n, n > 999 ? 4 : 3) + ".tef";
        if (::access(nome.c_str(), F_OK) != 0) break;
    }
    GravaLog(Name() + " CopiarResposta: " + FResp->Header + " - " + std::to_string(FResp->ID) +
             " Arq: " + nome);
    GravarBackup(*FResp, nome);
    FResp->SetArqBackup(nome);
    return nome;
}

// ---- processing ----

bool TVIVaTEFDClass::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor) {
    // Completes a card or cheque payment: reads the response, backs it up, adds a copy to the
    // pending list and pays it on the printer. The result tells whether the manager approved the
    // transaction; it stays true when the registration on the printer was given up and the
    // transactions were undone.
    LerRespostaRequisicao();
    GravaLog(Name() + " ProcessarRespostaPagamento: " + FResp->Header + " - " + std::to_string(FResp->ID) +
             " Indice: " + IndiceFPG_ECF + " Valor:" + Dinheiro(Valor));

    TVIVaTEFDRespostasPendentes& pendentes = FDono->RespostasPendentes();
    const bool aprovada = FResp->TransacaoAprovada();
    // True when this payment would have settled the whole balance: with 50.00 left, a payment of
    // 50.00 covers it and one of 30.00 does not.
    const bool cobre = !(pendentes.SaldoRestante() > Valor);

    if (!aprovada) {
        ProcessarResposta();
        FinalizarResposta(true);
        // Earlier cards are already approved and this refusal leaves the sale unpaid. The operator
        // either goes on with another form of payment or has the coupon and those cards cancelled.
        if (cobre && !pendentes.Empty()) {
            if (FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmYesNo,
                                  "Gostaria de continuar a transação com outra(s) forma(s) de pagamento ?") !=
                mrYes) {
                FDono->ComandarECF(TVIVaTEFDOperacaoECF::opeCancelaCupom);
                FDono->CancelarTransacoesPendentes();
            }
        }
        return false;
    }

    FResp->SetIndiceFPG_ECF(IndiceFPG_ECF);
    // The backup exists before the printer is touched. If the program stops during the payment,
    // the next Inicializar finds the file and settles the transaction.
    CopiarResposta();
    auto nova = std::make_unique<TVIVaTEFDRespTXT>();
    // The copy remembers the response file as well, so that ConfirmarTransacoesAnteriores can
    // delete it after sending the confirmation.
    nova->ArqRespPendente = FDono->ArqResp();
    nova->ViaClienteReduzida = FDono->ImprimirViaClienteReduzida();
    // FResp is cleared further down, so the pending list needs a copy of its own.
    nova->Assign(*FResp);
    TVIVaTEFDResp& pendente = pendentes.Add(std::move(nova));

    bool registrado = true;
    if (FDono->AutoEfetuarPagamento()) {
        registrado = false;
        const bool estavaBloqueado = FDono->TecladoBloqueado();
        try {
            for (;;) {
                try {
                    FDono->BloquearMouseTeclado(true);
                    FDono->ECFPagamento(IndiceFPG_ECF, Valor);
                    pendentes.SaldoAPagar = ArredondarMeioAfastado(pendentes.SaldoAPagar - Valor, 2);
                    // The copy is already in the list when it is counted, so the first payment
                    // gets order 2. Cheques printed in a management report get 999 instead.
                    pendente.SetOrdemPagamento(
                        pendente.Header == "CHQ" && FDono->CHQEmGerencial() ? 999 : pendentes.Count() + 1);
                    registrado = true;
                    break;
                } catch (const EVIVaTEFDECF&) {
                    if (FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmYesNo,
                                          "Erro na impressão.\r\nDeseja tentar novamente ?") == mrYes)
                        continue;
                    // The printer has just failed, so a failing cancellation is ignored;
                    // registrado stays false and the transactions are undone after the loop.
                    try {
                        FDono->ComandarECF(TVIVaTEFDOperacaoECF::opeCancelaCupom);
                    } catch (...) {
                    }
                    break;
                }
            }
        } catch (...) {
            // The keyboard is unlocked only when this method locked it; a lock held by the caller
            // stays in place.
            if (!estavaBloqueado) FDono->BloquearMouseTeclado(false);
            FDono->CancelarTransacoesPendentes();
            throw;
        }
        if (!estavaBloqueado) FDono->BloquearMouseTeclado(false);
        if (!registrado) FDono->CancelarTransacoesPendentes();
    }

    if (registrado) {
        // The response file is kept because the payment is not confirmed yet.
        // CancelarTransacoesPendentesClass can use it alongside the backup.
        FinalizarResposta(false);
        // The coupon is closed and the receipts are printed only after the last payment, when no
        // balance remains.
        if (FDono->AutoFinalizarCupom() && pendentes.SaldoRestante() <= Currency()) {
            FDono->FinalizarCupom(false);
            FDono->ImprimirTransacoesPendentes();
        }
    }
    return true;
}

// Shows the result of a response that is not registered as a payment: receipt lines are printed as
// a report, and the operator text appears in a message only when there are none. The printed copy
// is in the pending list just while it is printed and the event runs.
void TVIVaTEFDClass::ProcessarResposta() {
    ExigirRequisicaoIniciada();
    GravaLog(Name() + " ProcessarResposta: " + FReq->Header());
    FDono->SetEstadoResp(TVIVaTEFDRespEstado::respProcessando);

    if (FResp->QtdLinhasComprovante > 0) {
        TVIVaTEFDRespostasPendentes& pendentes = FDono->RespostasPendentes();
        auto copia = std::make_unique<TVIVaTEFDRespTXT>();
        copia->Assign(*FResp);
        TVIVaTEFDResp& adicionada = pendentes.Add(std::move(copia));
        // Only the copy added here leaves the list: approved cards of the
        // sale that a refused one follows stay pending.
        try {
            ImprimirRelatorio();
            if (const auto& ev = FDono->EventoDepoisConfirmarTransacoes()) ev(pendentes);
        } catch (...) {
            pendentes.Remove(adicionada);
            throw;
        }
        pendentes.Remove(adicionada);
    } else if (!FResp->TextoEspecialOperador.empty()) {
        FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmOK, FResp->TextoEspecialOperador);
    }
}

// Brings the printer back to state 'L' from whatever document is open, by closing a linked receipt
// or report or by cancelling a coupon. Called before each print attempt, it also clears what a
// failed attempt left behind.
void TVIVaTEFDClass::LiberarECF() {
    const char estado = FDono->EstadoECF();
    switch (estado) {
        case 'C':
            FDono->ComandarECF(TVIVaTEFDOperacaoECF::opeFechaVinculado);
            break;
        case 'G':
        case 'R':
            FDono->ComandarECF(TVIVaTEFDOperacaoECF::opeFechaGerencial);
            break;
        case 'N':
        case 'P':
        case 'V':
            FDono->ComandarECF(TVIVaTEFDOperacaoECF::opeCancelaCupom);
            break;
        default:
            break;
    }
    // The state is read again because the command may not have had the desired effect. The
    // exception type is the one that the print loop turns into a question.
    if (FDono->EstadoECF() != 'L') throw EVIVaTEFDECF("ECF não está LIVRE");
}

// Prints the receipt and settles the transaction by the outcome: confirmed after a good print,
// undone after a failure or a refused retry. Both need a backup file to exist.
void TVIVaTEFDClass::ImprimirRelatorio() {
    ExigirRequisicaoIniciada();
    if (FResp->QtdLinhasComprovante < 1) return;
    GravaLog(Name() + " ImprimirRelatorio: " + FReq->Header());
    if (SalvarArquivoBackup) CopiarResposta();
    // The name is kept locally because the CNF or NCN cycle clears FResp before the file is
    // deleted.
    const std::string backup = FResp->ArqBackup();

    FDono->BloquearMouseTeclado(true);
    bool impresso = false;
    try {
        impresso = ImprimirRelatorioComRepeticao();
    } catch (...) {
        // An unexpected error also undoes the transaction and unlocks the keyboard before it goes
        // on to the caller.
        ConcluirRelatorio(backup, false);
        throw;
    }
    ConcluirRelatorio(backup, impresso);
    if (!impresso) throw EVIVaTEFDECF("Impressão de Relatório Falhou");
}

// Only printer errors are offered for a retry; other exceptions leave the loop. False means that
// the operator declined.
bool TVIVaTEFDClass::ImprimirRelatorioComRepeticao() {
    for (;;) {
        try {
            TentarImprimirRelatorio();
            return true;
        } catch (const EVIVaTEFDECF&) {
            if (FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmYesNo,
                                  "Erro na impressão.\r\nDeseja tentar novamente ?") != mrYes)
                return false;
        }
    }
}

// Makes one complete attempt. A retry prints from the first copy again, since nothing records how
// far the last attempt got.
void TVIVaTEFDClass::TentarImprimirRelatorio() {
    LiberarECF();
    const int64_t inicio = TickMs();
    bool exibiu = false;
    try {
        ExibirTextosEspeciais(exibiu);
        ImprimirViasGerencial();
    } catch (...) {
        // Messages already on screen are taken down before the error leaves, so that they do not
        // stay behind the retry question.
        if (exibiu) RemoverTextosEspeciais();
        throw;
    }
    // The texts stay up for at least 5 seconds counted from the start: after 3 seconds of
    // printing, about 2 more are waited. Without texts there is no delay.
    if (exibiu) {
        while ((TickMs() - inicio) / 1000 < 5) FDono->Aguardar(FDono->EsperaSleep());
        RemoverTextosEspeciais();
    }
}

// The flag is an output parameter rather than a result, so the caller still knows about the first
// text when showing the second one throws.
void TVIVaTEFDClass::ExibirTextosEspeciais(bool& exibiu) {
    if (!FResp->TextoEspecialOperador.empty()) {
        FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmExibirMsgOperador, FResp->TextoEspecialOperador);
        exibiu = true;
    }
    if (!FResp->TextoEspecialCliente.empty()) {
        FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmExibirMsgCliente, FResp->TextoEspecialCliente);
        exibiu = true;
    }
}

void TVIVaTEFDClass::RemoverTextosEspeciais() {
    FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmRemoverMsgOperador, "");
    FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmRemoverMsgCliente, "");
}

// The report is opened at the first copy that has lines and closed only if it was opened, so a
// response with empty images sends the printer no command.
void TVIVaTEFDClass::ImprimirViasGerencial() {
    bool aberto = false;
    for (int via = 1; via <= FNumVias; ++via) {
        // Copies after the first use the second image: with FNumVias at 3, it is printed for
        // copies 2 and 3.
        const auto& imagem = via == 1 ? FResp->ImagemComprovante1aVia : FResp->ImagemComprovante2aVia;
        if (imagem.empty()) continue;
        if (!aberto) {
            FDono->ComandarECF(TVIVaTEFDOperacaoECF::opeAbreGerencial);
            aberto = true;
        } else {
            FDono->ComandarECF(TVIVaTEFDOperacaoECF::opePulaLinhas);
            FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmDestaqueVia, Via("Destaque a ", via));
        }
        FDono->ECFImprimeVia(TVIVaTEFDTipoRelatorio::trGerencial, via, imagem);
    }
    if (aberto) FDono->ComandarECF(TVIVaTEFDOperacaoECF::opeFechaGerencial);
}

// Errors from CNF or NCN are swallowed, so that the backup is still deleted and the keyboard
// unlocked. Without a backup file, neither request is sent.
void TVIVaTEFDClass::ConcluirRelatorio(const std::string& backup, bool impresso) {
    if (ArquivoExiste(backup)) {
        try {
            if (impresso)
                CNF();
            else
                NCN();
        } catch (...) {
        }
        ApagarArquivo(backup);
    }
    FDono->BloquearMouseTeclado(false);
}

// ---- recovery ----

void TVIVaTEFDClass::ConfirmarTransacoesAnteriores() {
    // Confirms the sale's earlier CRT and CHQ transactions of the current manager type. The
    // arguments come from the pending entries and not from FResp, which each CNF cycle clears.
    GravaLog("ConfirmarTransacoesAnteriores");
    for (TVIVaTEFDResp& r : FDono->RespostasPendentes()) {
        if (r.CNFEnviado() || r.TipoGP != FDono->GPAtual() || (r.Header != "CRT" && r.Header != "CHQ"))
            continue;
        CNF(r.Rede, r.NSU, r.Finalizacao, r.DocumentoVinculado);
        r.SetCNFEnviado(true);
        // The backup is rewritten with the confirmation mark. Recovery reads that mark: a
        // confirmed card payment has to be cancelled with CNC, while an unconfirmed one is undone
        // with NCN.
        if (!r.ArqBackup().empty()) GravarBackup(r, r.ArqBackup());
        ApagarArquivo(r.ArqRespPendente);
    }
}

// Clears old requests, settles the transactions an earlier run left open and then checks that the
// manager is active. The old response file is spared at first, because it may belong to an open
// transaction.
void TVIVaTEFDClass::Inicializar() {
    if (FInicializado) return;
    ApagarArquivo(FArqTmp);
    ApagarArquivo(FArqReq);
    ApagarArquivo(FArqSTS);
    // Set before the recovery below, whose requests would otherwise be refused by
    // VerificaInicializado. It also turns a repeated call into an immediate return.
    FInicializado = true;
    GravaLog(Name() + " Inicializado");

    if (ArquivoExiste(FArqResp)) {
        FResp->LeArquivo(FArqResp);
        const std::string status = MaiusculasPt(Trim(FResp->StatusTransacao));
        // Responses with these two status values are removed now, because the cancellation below
        // would otherwise include the file among the transactions to undo.
        if (status == "FF" || status == "101") ApagarArquivo(FArqResp);
        FResp->Clear();
    }
    VerificarTransacoesPendentesClass(FDono->ConfirmarAntesDosComprovantes());
    VerificaAtivo();
}

void TVIVaTEFDClass::DesInicializar() {
    FInicializado = false;
    GravaLog(Name() + " DesInicializado");
}

// Chooses between undoing and confirming. Without the coupon check, open transactions are undone;
// with it, the printer's state decides.
void TVIVaTEFDClass::VerificarTransacoesPendentesClass(bool aVerificarCupom) {
    if (!aVerificarCupom) {
        CancelarTransacoesPendentesClass();
        return;
    }
    char estado;
    try {
        estado = FDono->EstadoECF();
    } catch (...) {
        // A printer that cannot be read is treated like state 'O', so the transactions are undone
        // rather than confirmed.
        estado = 'O';
    }
    FDono->SetGPAtual(FTipo);
    // In these four states the transactions are undone; in the others, such as 'L', they are
    // confirmed and the operator is asked to reprint.
    if (estado == 'N' || estado == 'O' || estado == 'P' || estado == 'V')
        CancelarTransacoesPendentesClass();
    else
        ReprocessarBackupsPendentes();
}

// The same transaction can appear twice, in a backup and in the manager's response file. Text and
// VeSPague responses are compared by network, NSU, finalisation and total; the others by the
// linked document alone.
bool TVIVaTEFDClass::RespostaJaDesfeita(const TVIVaTEFDRespostasPendentes& desfeitas) {
    const bool porTransacao =
        dynamic_cast<TVIVaTEFDRespTXT*>(FResp.get()) != nullptr || FTipo == TVIVaTEFDTipo::gpVeSPague;
    for (const TVIVaTEFDResp& d : desfeitas) {
        if (porTransacao ? (d.Rede == FResp->Rede && d.NSU == FResp->NSU &&
                            d.Finalizacao == FResp->Finalizacao && d.ValorTotal == FResp->ValorTotal)
                         : d.DocumentoVinculado == FResp->DocumentoVinculado)
            return true;
    }
    return false;
}

// Undoes what the backups and the leftover response file describe, one file at a time. A file
// whose retries the operator declines stays on disk, and the loop goes on with the next.
void TVIVaTEFDClass::CancelarTransacoesPendentesClass() {
    GravaLog(Name() + " CancelarTransacoesPendentesClass ");
    std::vector<std::string> arquivos = ListarBackups();
    // Transactions not yet confirmed (and CNC/ADM receipts) are undone before
    // the confirmed payments are cancelled.
    auto leitor = CriarResposta(FTipo);
    // For example, with 001 a confirmed card, 002 an unconfirmed one and 003 an ADM receipt, the
    // order becomes 002, 003, 001. The number order is kept within each group, and unreadable
    // files go to the second.
    std::stable_partition(arquivos.begin(), arquivos.end(), [&](const std::string& arq) {
        try {
            leitor->LeArquivo(arq);
        } catch (...) {
            return false;
        }
        return leitor->Header == "CNC" || leitor->Header == "ADM" || !leitor->CNFEnviado();
    });
    // Added last, so that a matching backup is handled first and the duplicate test can then drop
    // this file without a second request.
    if (ArquivoExiste(FArqResp)) arquivos.push_back(FArqResp);

    TVIVaTEFDRespostasPendentes desfeitas;
    auto log = [&](const std::string& erro) {
        GravaLog(Name() + " CancelarTransacoesPendentesClass Erro: " + erro);
    };
    for (const std::string& arq : arquivos) {
        TentarComRepeticao(
            *FDono,
            [&] {
                // The file may be gone by now: each request deletes the old response file, and a
                // repeated attempt may follow a deletion that succeeded.
                if (!ArquivoExiste(arq)) return;
                FResp->LeArquivo(arq);
                if (RespostaJaDesfeita(desfeitas)) {
                    ApagarArquivo(arq);
                    return;
                }
                // Copied before the request, whose cycle clears FResp; the copy is what the events
                // and the duplicate test use afterwards.
                auto copia = CriarResposta(FTipo);
                copia->Assign(*FResp);
                if (const auto& ev = FDono->EventoAntesCancelarTransacao()) {
                    try {
                        ev(*copia);
                    } catch (...) {
                    }
                }
                // Confirmed payments need a cancellation of their own, except cheques, which get
                // NCN like the unconfirmed ones. A refused CNC throws so that TentarComRepeticao
                // tries again.
                if (copia->CNFEnviado() && copia->Header != "CHQ") {
                    if (!CNC()) throw EVIVaTEFDErro("CNC nao efetuado");
                } else {
                    NCN();
                }
                ApagarArquivo(arq);
                // Recorded only after the request and the deletion have succeeded, so a failed
                // attempt is not mistaken for a transaction already undone.
                desfeitas.Add(std::move(copia));
            },
            log);
    }

    if (const auto& ev = FDono->EventoDepoisCancelarTransacoes()) ev(desfeitas);
    if (FTipo == TVIVaTEFDTipo::gpTefAuttar && !desfeitas.Empty())
        FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmOK,
                          "Transação TEF não Efetuada Reter o Cupom Fiscal!");
}

// Confirms the transactions in the backups and gathers them in the owner's pending list, so the
// event can see them together. The list is emptied before and after, also when the event throws.
void TVIVaTEFDClass::ReprocessarBackupsPendentes() {
    TVIVaTEFDRespostasPendentes& pendentes = FDono->RespostasPendentes();
    pendentes.Clear();
    const std::vector<std::string> arquivos = ListarBackups();
    std::string nsus;
    auto log = [&](const std::string& erro) {
        GravaLog(Name() + " ReprocessarBackupsPendentes Erro: " + erro);
    };
    for (const std::string& arq : arquivos) {
        TentarComRepeticao(
            *FDono,
            [&] {
                if (!ArquivoExiste(arq)) return;
                FResp->LeArquivo(arq);
                // The copy is taken before CNF, whose cycle clears Resp.
                auto copia = CriarResposta(FResp->TipoGP);
                copia->Assign(*FResp);
                CNF();
                ApagarArquivo(arq);
                const std::string nsu = Trim(copia->NSU);
                // Collected for the closing message, in which the operator gets one NSU per line.
                if (!nsu.empty()) nsus += "NSU: " + nsu + "\r\n";
                pendentes.Add(std::move(copia));
            },
            log);
    }
    try {
        if (const auto& ev = FDono->EventoDepoisConfirmarTransacoes(); ev && !pendentes.Empty())
            ev(pendentes);
    } catch (...) {
        pendentes.Clear();
        throw;
    }
    pendentes.Clear();
    if (!arquivos.empty())
        FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmOK,
                          "Transação TEF efetuada.\r\nFavor reimprimir último Cupom.\r\n" + nsus +
                              "\r\n(Para Cielo utilizar os 6 últimos dígitos.)");
}

// Checks the amount against the printer's state, the balance, the change allowed and the number of
// cards, and refreshes SaldoAPagar on the way. Callers run it before IniciarRequisicao, so a
// refused amount sends nothing.
void TVIVaTEFDClass::ValidarValorPagamento(Currency Valor) {
    // Rounding comes before the test for zero, so 0.004 becomes 0.00 and is refused, while 0.005
    // becomes 0.01 and passes.
    Valor = ArredondarMeioAfastado(Valor, 2);
    if (Valor <= Currency()) throw EVIVaTEFDErro("Valor inválido");

    const char estado = FDono->EstadoECF();
    if (estado != 'V' && estado != 'P' && estado != 'N')
        throw EVIVaTEFDErro("ECF deve estar em Estado de \"Venda\", \"Pagamento\" ou \"Não Fiscal\"");

    TVIVaTEFDRespostasPendentes& pendentes = FDono->RespostasPendentes();
    const Currency subTotal = FDono->InfoECFAsDouble(TVIVaTEFDInfoECF::ineSubTotal);
    // The balance is taken anew from the printer before the remaining amount is asked for, so the
    // limits below rest on current figures.
    pendentes.SaldoAPagar = subTotal - FDono->InfoECFAsDouble(TVIVaTEFDInfoECF::ineTotalAPagar, 0);

    const Currency troco = FDono->TrocoMaximo();
    const Currency restante = pendentes.SaldoRestante();
    // Without change, the payment may not exceed the balance. With change there is a tolerance of
    // one cent: with 50.00 left and 10.00 allowed, 60.01 passes and 60.02 is refused.
    if (troco <= Currency()) {
        if (Valor > restante) throw EVIVaTEFDErro("Operação TEF deve ser limitada ao Saldo restante a Pagar");
    } else if (Valor - (restante + troco) > Currency::FromString("0.01")) {
        throw EVIVaTEFDErro("Operação TEF permite Troco Máximo de R$ " + Dinheiro(troco));
    }

    const int maximo = FDono->NumeroMaximoCartoes();
    if (FDono->MultiplosCartoes() && maximo > 0) {
        const std::string limite = "Multiplos Cartões Limitado a " + std::to_string(maximo) + " operações.";
        if (pendentes.Count() >= maximo) throw EVIVaTEFDErro(limite);
        // The last card allowed must settle the sale: with a maximum of 2 and one card pending, 2
        // - 1 - 1 is 0, so the second must equal the balance. Only text clients have this rule.
        if (ClienteTXT() && Valor != restante && maximo - pendentes.Count() - 1 <= 0)
            throw EVIVaTEFDErro(limite + "\r\n" + "Esta Operação TEF deve ser igual ao Saldo a Pagar");
    }
}

// Starts the manager without waiting for it to end, gives it 2 seconds to come up and then brings
// the focus back to the application.
void TVIVaTEFDClass::AtivarGP() {
    if (FGPExeName.empty()) throw EVIVaTEFDErro("Nome do executável do Gerenciador Padrão não definido");
    VerificaInicializado();
    try {
        IniciarProgramaDesacoplado({FGPExeName});
    } catch (const EProcessoErro& e) {
        GravaLog(Name() + " AtivarGP: " + e.what());
        throw EVIVaTEFDErro(e.what());
    }
    FDono->Aguardar(2000);
    FDono->RestaurarFocoAplicacao();
}

// Sends ATV and starts the manager if no status arrives and AutoAtivarGP allows it. The second ATV
// is outside the try, so a manager that is still silent after starting raises the exception to the
// caller.
void TVIVaTEFDClass::VerificaAtivo() {
    try {
        ATV();
    } catch (const EVIVaTEFDGPNaoResponde&) {
        // The silence is not reported here; a request that follows waits for its own status and
        // throws if none comes.
        if (!AutoAtivarGP) return;
        FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmOK,
                          "O Gerenciador Padrão não está ativo e será ativado automaticamente!");
        AtivarGP();
        ATV();
    }
}

// ---- operations ----

bool TVIVaTEFDClass::ConcluirRequisicaoComResposta() {
    // The common ending of operations that are not payments: send, read, show or print, and clean
    // up. The result is the manager's approval.
    GravarIdentificacao();
    FinalizarRequisicao();
    LerRespostaRequisicao();
    // Read before ProcessarResposta, since printing may run a CNF or NCN cycle that clears FResp
    // and the approval with it.
    const bool aprovada = FResp->TransacaoAprovada();
    try {
        ProcessarResposta();
    } catch (...) {
        // The cycle is closed after an error as well, so the response file and the request do not
        // linger.
        FinalizarResposta(true);
        throw;
    }
    FinalizarResposta(true);
    return aprovada;
}

// The status file alone proves that the manager is active, so no response is read.
void TVIVaTEFDClass::ATV() {
    IniciarRequisicao("ATV");
    FinalizarRequisicao();
}

bool TVIVaTEFDClass::ADM() {
    IniciarRequisicao("ADM");
    return ConcluirRequisicaoComResposta();
}

bool TVIVaTEFDClass::CRT(const Currency& Valor, const std::string& IndiceFPG_ECF,
                         const std::string& DocumentoVinculado, int Moeda) {
    // The check comes first because it needs no request; from IniciarRequisicao on, earlier cards
    // may already have been confirmed.
    ValidarValorPagamento(Valor);
    IniciarRequisicao("CRT");
    FReq->SetDocumentoVinculado(DocumentoVinculado);
    FReq->SetValorTotal(Valor);
    FReq->SetMoeda(Moeda);
    GravarIdentificacao();
    FinalizarRequisicao();
    return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

bool TVIVaTEFDClass::CHQ(const Currency& Valor, const std::string& IndiceFPG_ECF,
                         const std::string& DocumentoVinculado, const std::string& CMC7, char TipoPessoa,
                         const std::string& DocumentoPessoa, TDateTime DataCheque, const std::string& Banco,
                         const std::string& Agencia, const std::string& AgenciaDC, const std::string& Conta,
                         const std::string& ContaDC, const std::string& Cheque, const std::string& ChequeDC,
                         const std::string& /*Compensacao*/) {
    ValidarValorPagamento(Valor);
    IniciarRequisicao("CHQ");
    FReq->SetDocumentoVinculado(DocumentoVinculado);
    FReq->SetValorTotal(Valor);
    FReq->SetCMC7(CMC7);
    // A blank person type means that none was given, and the entry is then left out.
    if (TipoPessoa != ' ') FReq->SetTipoPessoa(TipoPessoa);
    FReq->SetDocumentoPessoa(DocumentoPessoa);
    FReq->SetDataCheque(DataCheque);
    FReq->SetBanco(Banco);
    FReq->SetAgencia(Agencia);
    FReq->SetAgenciaDC(AgenciaDC);
    FReq->SetConta(Conta);
    FReq->SetContaDC(ContaDC);
    FReq->SetCheque(Cheque);
    FReq->SetChequeDC(ChequeDC);
    FReq->SetMoeda(0);
    GravarIdentificacao();
    FinalizarRequisicao();
    // The response is read here for the early test and again by ProcessarRespostaPagamento. That
    // works because reading leaves the response file on disk.
    LerRespostaRequisicao();
    try {
        // A cheque with status "0" but no receipt has only its operator text to show, which the
        // payment step would not display for an approved response.
        if (FResp->QtdLinhasComprovante == 0 && FResp->StatusTransacao == "0") ProcessarResposta();
    } catch (...) {
        ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
        throw;
    }
    return ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
}

// Passes copies of the fields of FResp, so it must be called while FResp still holds the
// transaction to undo.
void TVIVaTEFDClass::NCN() {
    NCN(FResp->Rede, FResp->NSU, FResp->Finalizacao, FResp->ValorTotal, FResp->DocumentoVinculado);
}

void TVIVaTEFDClass::NCN(std::string Rede, std::string NSU, std::string Finalizacao, Currency Valor,
                         std::string DocumentoVinculado) {
    IniciarRequisicao("NCN");
    FReq->SetDocumentoVinculado(DocumentoVinculado);
    FReq->SetRede(Rede);
    FReq->SetNSU(NSU);
    FReq->SetFinalizacao(Finalizacao);
    FinalizarRequisicao();
    // For this manager type the single notice comes at the end of
    // CancelarTransacoesPendentesClass, not one for each transaction.
    if (FTipo == TVIVaTEFDTipo::gpTefAuttar) return;
    std::string msg = "Última Transação TEF foi cancelada";
    const std::string detalhes = DetalhesTransacao(Rede, NSU, Valor);
    if (!detalhes.empty()) msg += "\r\n\r\n" + detalhes;
    FDono->DoExibeMsg(TVIVaTEFDOperacaoMensagem::opmOK, msg);
}

void TVIVaTEFDClass::CNF() { CNF(FResp->Rede, FResp->NSU, FResp->Finalizacao, FResp->DocumentoVinculado); }

// The arguments are taken by value because IniciarRequisicao clears FResp, which the short form
// draws them from; references would be emptied before the request is filled.
void TVIVaTEFDClass::CNF(std::string Rede, std::string NSU, std::string Finalizacao,
                         std::string DocumentoVinculado) {
    IniciarRequisicao("CNF");
    FReq->SetDocumentoVinculado(DocumentoVinculado);
    FReq->SetRede(Rede);
    FReq->SetNSU(NSU);
    FReq->SetFinalizacao(Finalizacao);
    FinalizarRequisicao();
}

bool TVIVaTEFDClass::CNC() {
    // Clients with a protocol of their own replace the four-argument form
    // and leave the base's file names empty: the short form goes there.
    if (!ClienteTXT())
        return CNC(FResp->Rede, FResp->NSU, FResp->DataHoraTransacaoComprovante, FResp->ValorTotal);
    TVIVaTEFDRespTXT copia;
    // Each field is needed after IniciarRequisicao has cleared FResp, so the whole response is
    // copied before the request begins.
    copia.Assign(*FResp);
    IniciarRequisicao("CNC");
    FReq->SetDocumentoVinculado(copia.DocumentoVinculado);
    FReq->SetValorTotal(copia.ValorTotal);
    FReq->SetCMC7(copia.CMC7);
    if (copia.TipoPessoa != ' ') FReq->SetTipoPessoa(copia.TipoPessoa);
    FReq->SetDocumentoPessoa(copia.DocumentoPessoa);
    FReq->SetDataCheque(copia.DataCheque);
    FReq->SetRede(copia.Rede);
    FReq->SetNSU(copia.NSU);
    FReq->SetDataHoraTransacaoComprovante(copia.DataHoraTransacaoComprovante);
    FReq->SetBanco(copia.Banco);
    FReq->SetAgencia(copia.Agencia);
    FReq->SetAgenciaDC(copia.AgenciaDC);
    FReq->SetConta(copia.Conta);
    FReq->SetContaDC(copia.ContaDC);
    FReq->SetCheque(copia.Cheque);
    FReq->SetChequeDC(copia.ChequeDC);
    FReq->SetMoeda(copia.Moeda);
    return ConcluirRequisicaoComResposta();
}

// Carries only amount, network, NSU and time. The short form for text clients adds the cheque,
// person and document fields from the original response.
bool TVIVaTEFDClass::CNC(std::string Rede, std::string NSU, TDateTime DataHoraTransacao, Currency Valor) {
    IniciarRequisicao("CNC");
    FReq->SetValorTotal(Valor);
    FReq->SetRede(Rede);
    FReq->SetNSU(NSU);
    FReq->SetDataHoraTransacaoComprovante(DataHoraTransacao);
    return ConcluirRequisicaoComResposta();
}

// Neither the balance nor the printer's state is checked and nothing is added as a payment: the
// response goes through the common ending, and its receipt is printed as a report.
bool TVIVaTEFDClass::PRE(const Currency& Valor, const std::string& DocumentoVinculado, int Moeda) {
    IniciarRequisicao("PRE");
    FReq->SetDocumentoVinculado(DocumentoVinculado);
    FReq->SetValorTotal(Valor);
    FReq->SetMoeda(Moeda);
    return ConcluirRequisicaoComResposta();
}

}  // namespace pdv
