/*
 * Drives the payment-terminal driver library through function pointers, one blocking call per sale
 * or administrative function. IniciarFuncao is the core: it picks the function number, makes the
 * call, reads the receipt file named by the control number and, for a sale, builds the response
 * lines that ProcessarRespostaPagamento registers. A sale stays open in the library until CNF
 * confirms it or NCN drops it, whereas cancellation, reprint, summary and instalment query are
 * closed inside IniciarFuncao. OnExibeMenu and OnObtemInformacao must be assigned before
 * Inicializar. The current response lives in Resp(), shared by reading, printing and backup.
 */
#include "tef/tefd_clidtef.h"

#include <cctype>
#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/arquivos.h"
#include "platform/errors.h"
#include "platform/formatar_numero.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tef/tefd.h"
#include "tef/tefd_clientes.h"

namespace pdv {

namespace {

using Msg = TVIVaTEFDOperacaoMensagem;

const char* const kRetentar = kImpressoraNaoResponde;
const char* const kNaoEfetuada = "Transação não efetuada.";
// Room the library may write into; the client reads at most 6 characters
// of a control number and 258 of a log.
constexpr size_t kTamControle = 64;
constexpr size_t kTamLog = 258;
constexpr size_t kTamBufferLog = 1024;

// Padded on the left with "0" to n; a longer text keeps its first n.
std::string Zeros(const std::string& s, size_t n) {
    // Used for the fixed-width arguments of the library: "1050" with n = 12 becomes
    // "000000001050", and an empty text becomes all zeros.
    return s.size() >= n ? s.substr(0, n) : std::string(n - s.size(), '0') + s;
}

// 1-based byte positions, cut at the end of the text.
std::string Trecho(const std::string& s, size_t pos1, size_t n) {
    // The guard matters because substr throws when the start lies beyond the end. A log shorter
    // than expected therefore yields empty fields instead of an exception.
    return pos1 - 1 >= s.size() ? std::string() : s.substr(pos1 - 1, n);
}

// strnlen stops at the first zero byte or at the limit, so a buffer filled without a terminator is
// never read past its end.
std::string TextoAte(const std::vector<char>& buffer, size_t maximo) {
    return std::string(buffer.data(), strnlen(buffer.data(), std::min(maximo, buffer.size())));
}

// A control number names a file: 1 to 6 letters and digits.
bool ControleValido(const std::string& c) {
    if (c.empty() || c.size() > 6) return false;
    // The character is taken as unsigned char because isalnum is undefined for negative values,
    // which bytes above 127 would give with a signed char.
    for (unsigned char ch : c)
        if (!std::isalnum(ch)) return false;
    return true;
}

// Accepts both CRLF and LF endings. A last line without a line end is still returned, and an empty
// file gives an empty list; only a file that cannot be opened raises.
std::vector<std::string> LerLinhasArquivo(const std::string& nome) {
    std::ifstream f(nome, std::ios::binary);
    if (!f) throw EVIVaTEFDArquivo("Arquivo: \r\n" + nome + "\r\n" + "não encontrado");
    std::vector<std::string> linhas;
    std::string linha;
    while (std::getline(f, linha)) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        linhas.push_back(linha);
    }
    return linhas;
}

// A number of the log read with the system's number format (EConvertError
// on anything else), written back as plain decimal text.
std::string NumeroDoLog(const std::string& campo) {
    const Currency v = LerNumeroBR<Currency>(Trim(campo));
    return FormatarNumero("0.##", v);
}

}  // namespace

// The object is allocated with new and handed over as a raw pointer, so the caller becomes its
// owner.
TVIVaTEFDClass* CriarTEFCliDTEF(TVIVaTEFD& dono) { return new TVIVaTEFDCliDTEF(dono); }

TVIVaTEFDCliDTEF::TVIVaTEFDCliDTEF(TVIVaTEFD& dono) : TVIVaTEFDClassBiblioteca(&dono, "libDPOSDRV.so") {
    SubstituirResp(std::make_unique<TVIVaTEFDRespCliDTEF>());
    SetTipo(TVIVaTEFDTipo::gpCliDTEF);
    SetName("CliDTEF");
}

TVIVaTEFDCliDTEF::~TVIVaTEFDCliDTEF() = default;

void TVIVaTEFDCliDTEF::SetArqResp(const std::string& valor) { FArqResp = Trim(valor); }

// Binds each pointer by its exported name. The compiler cannot check these names against the
// pointer types declared in the class, so a changed signature must be changed in both places.
// IniciarFuncao, FinalizarTransacao and NCN call this again, so they do not depend on Inicializar
// having run.
void TVIVaTEFDCliDTEF::CarregarFuncoesDLL() {
    Carregar(xIdentificacaoAutomacaoComercial, "IdentificacaoAutomacaoComercial");
    Carregar(xTransacaoResgatePremio, "TransacaoResgatePremio");
    Carregar(xTransacaoCheque, "TransacaoCheque");
    Carregar(xTransacaoCartaoCredito, "TransacaoCartaoCredito");
    Carregar(xConfirmaCartaoCredito, "ConfirmaCartaoCredito");
    Carregar(xTransacaoCartaoDebito, "TransacaoCartaoDebito");
    Carregar(xConfirmaCartaoDebito, "ConfirmaCartaoDebito");
    Carregar(xTransacaoCartaoVoucher, "TransacaoCartaoVoucher");
    Carregar(xConfirmaCartaoVoucher, "ConfirmaCartaoVoucher");
    Carregar(xTransacaoCartaoFrota, "TransacaoCartaoFrota");
    Carregar(xConfirmaCartaoFrota, "ConfirmaCartaoFrota");
    Carregar(xTransacaoCancelamentoPagamento, "TransacaoCancelamentoPagamento");
    Carregar(xTransacaoPreAutorizacaoCartaoCredito, "TransacaoPreAutorizacaoCartaoCredito");
    Carregar(xTransacaoConsultaParcelas, "TransacaoConsultaParcelas");
    Carregar(xTransacaoResumoVendas, "TransacaoResumoVendas");
    Carregar(xTransacaoReimpressaoCupom, "TransacaoReimpressaoCupom");
    Carregar(xConfirmaCartao, "ConfirmaCartao");
    Carregar(xFinalizaTransacao, "FinalizaTransacao");
    Carregar(xObtemLogUltimaTransacao, "ObtemLogUltimaTransacao");
    Carregar(xInicializaDPOS, "InicializaDPOS");
    Carregar(xFinalizaDPOS, "FinalizaDPOS");
}

void TVIVaTEFDCliDTEF::Inicializar() {
    if (Inicializado()) return;
    // Both handlers are demanded up front because IniciarFuncao calls them without testing, and an
    // empty std::function throws when called.
    if (!OnExibeMenu) throw EVIVaTEFDErro("Evento \"OnExibeMenu\" não programado");
    if (!OnObtemInformacao) throw EVIVaTEFDErro("Evento \"OnObtemInformacao\" não programado");
    CarregarFuncoesDLL();
    xInicializaDPOS();
    const TVIVaTEFDIdentificacao& id = Dono().Identificacao();
    xIdentificacaoAutomacaoComercial(id.NomeAplicacao().c_str(), id.VersaoAplicacao().c_str(), "10");
    MarcarInicializado(true);
    GravaLog(Name() + " Inicializado CliDTEF");
    // Comes last, when the pointers are bound, the library is started and the application has
    // identified itself.
    VerificarTransacoesPendentesClass(true);
}

void TVIVaTEFDCliDTEF::DesInicializar() {
    // The pointer is null until the functions have been loaded, so closing a client that was never
    // initialised skips the library call.
    if (xFinalizaDPOS) xFinalizaDPOS();
    MarcarInicializado(false);
    GravaLog(Name() + " DesInicializado");
}

void TVIVaTEFDCliDTEF::AtivarGP() { throw EVIVaTEFDErro("CliDTEF não pode ser ativado localmente"); }

// Ending the library transaction without a confirmation call before it is what undoes it;
// FinalizarTransacao uses the same call after a confirmation to complete it. Control never returns
// to the caller.
void TVIVaTEFDCliDTEF::DesfazerAprovada(const std::string& motivo) {
    GravaLog(Name() + " Transação desfeita: " + motivo);
    xFinalizaTransacao();
    throw EVIVaTEFDErro(std::string(kNaoEfetuada) + "\r\n" + motivo);
}

// ---- one function ----

int TVIVaTEFDCliDTEF::IniciarFuncao(int Funcao, const std::string& Operacao, const Currency& Valor,
                                    const std::string& Documento) {
    if (FAguardandoResposta) throw EVIVaTEFDErro("Requisição anterior não concluida");
    CarregarFuncoesDLL();
    // The 0 passed by CRT is only a placeholder; the handler supplies the real function number.
    // tipo starts at -1, so a handler that leaves it untouched ends in the error instead of a
    // library call.
    if (Operacao == "CRT") {
        int tipo = -1;
        OnObtemInformacao(tipo);
        if (tipo <= 0) throw EVIVaTEFDErro("Tipo de cartão não informado");
        Funcao = tipo;
    }
    if (Operacao == "ADM") {
        const std::vector<std::string> linhas = {"Cancelamento", "Consulta de Parcelas", "Reimpressão",
                                                 "Resumo das Vendas", "Resgate de Prêmios"};
        // Parallel to the menu lines above: item 0 (Cancelamento) runs function 6, item 3 (Resumo
        // das Vendas) runs function 8. Reordering one list requires reordering the other.
        static const int kFuncoes[] = {6, 9, 7, 8, 11};
        int item = -1;
        for (;;) {
            // Item 30 leaves the menu only when the handler also sets voltar: the continue keeps
            // the value for this test on the next pass. Voltar with another item shows the menu
            // again. The -1 returned here is how ADM learns that nothing was started.
            if (item == 30) return -1;
            bool voltar = false;
            item = -1;
            OnExibeMenu("Selecione a operação desejada", linhas, item, voltar);
            if (voltar) continue;
            // Without voltar, an item outside 0 to 4 leaves Funcao at 0, which matches no case of
            // the switch below and so ends in the "Retorno DTEF" error.
            if (item >= 0 && item <= 4) Funcao = kFuncoes[item];
            break;
        }
    }

    int32_t resultado = -1;
    const TDateTime agora = Agora();
    const std::string data = FormatDateTime("yyyymmdd", agora), hora = FormatDateTime("hhnnss", agora);
    // The amount travels in cents without a separator. Both "," and "." are removed, so the result
    // does not depend on which one the formatting uses: 10.50 becomes "1050", then "000000001050"
    // after padding.
    const std::string valorTexto =
        SubstituirTexto(SubstituirTexto(FormatarNumero("0.00", Valor), ",", ""), ".", "");
    LimparDocumentos();
    GravaLog("*** IniciaFuncaoDPOS. Modalidade: " + Operacao + " Valor: " + valorTexto +
             " Documento: " + Documento + " Data: " + data + " Hora: " + hora);

    const std::string valor = Zeros(valorTexto, 12);
    const std::string documento = Zeros(Documento, 6);
    std::vector<char> controle(kTamControle, '\0');
    // Seeds the control number with the time, 14:05:09 giving "140509"; the zeros already in the
    // buffer terminate it. A cancellation starts with an empty buffer instead. The reprint call
    // takes no control number, so for function 7 this seed is the value that is validated and
    // confirmed later.
    if (Funcao != 6) std::memcpy(controle.data(), hora.data(), hora.size());

    switch (Funcao) {
        case 1:
            resultado = xTransacaoCartaoCredito(valor.c_str(), documento.c_str(), controle.data());
            break;
        case 2:
            resultado = xTransacaoCartaoDebito(valor.c_str(), documento.c_str(), controle.data());
            break;
        case 3:
            resultado = xTransacaoCartaoVoucher(valor.c_str(), documento.c_str(), controle.data());
            break;
        case 5:
            resultado = xTransacaoCheque(valor.c_str(), documento.c_str(), controle.data(), "00", "000",
                                         "00000000", "000");
            break;
        case 6:
            resultado = xTransacaoCancelamentoPagamento(controle.data());
            break;
        case 7:
            resultado = xTransacaoReimpressaoCupom();
            break;
        case 8:
            resultado = xTransacaoResumoVendas(controle.data());
            break;
        case 9:
            resultado = xTransacaoConsultaParcelas(controle.data());
            break;
        case 10:
            resultado = xTransacaoCartaoFrota(valor.c_str(), documento.c_str(), controle.data());
            break;
        case 11:
            resultado = xTransacaoResgatePremio(documento.c_str(), controle.data());
            break;
        default:
            break;
    }
    // Also catches function numbers without a case, since resultado starts at -1. A failure here
    // leaves before the previous response is cleared.
    if (resultado != 0) throw EVIVaTEFDErro("Retorno DTEF -> " + std::to_string(resultado));
    // Prize redemption reads no receipt and builds no response, so it ends here with Resp()
    // untouched.
    if (Funcao == 11) return 0;

    // The library wrote the control number; it names the receipt file.
    const std::string numeroControle = TrimDireita(TextoAte(controle, kTamControle));
    // The library has already accepted the operation at this point, so a bad control number must
    // undo it and not merely raise.
    if (!ControleValido(numeroControle)) DesfazerAprovada("Número de controle inválido");

    Resp().Clear();
    ++IDSeq;
    // A sale without a document number is recorded under the sequence number just taken, so field
    // 899-102 is not left empty.
    const std::string docResposta = Documento.empty() ? std::to_string(IDSeq) : Documento;

    std::vector<std::string> linhas;
    // Closes functions 6 to 9 on the spot. It runs on success and on an exception alike, so a
    // missing receipt or a failed print does not leave them open. For sales it does nothing,
    // because their confirmation comes later through CNF.
    auto fechar = [&] {
        if (Funcao >= 6 && Funcao <= 9) {
            xConfirmaCartaoCredito(numeroControle.c_str());
            xFinalizaTransacao();
        }
    };
    try {
        // Reprint and instalment query use the fixed name ULTIMO.PRN, not the control number. A
        // missing file is accepted and simply prints nothing. The file can be deleted before
        // printing because its lines are already in memory.
        if (Funcao == 7 || Funcao == 9) {
            const std::string ultimo = FArqResp + "ULTIMO.PRN";
            if (ArquivoExiste(ultimo)) {
                linhas = LerLinhasArquivo(ultimo);
                ApagarArquivo(ultimo);
                ImprimirComprovante(linhas);
                ApagarArquivo(Resp().ArqBackup());
            }
        } else {
            const std::string arquivo = FArqResp + numeroControle + "." + NumeroTerminal;
            linhas = LerLinhasArquivo(arquivo);
            if (Funcao == 6 || Funcao == 8) {
                ImprimirComprovante(linhas);
                ApagarArquivo(arquivo);
                // Removed only after printing: a backup still on disk is what
                // ConfirmarEReimprimirTransacoesPendentes takes for an interrupted operation.
                ApagarArquivo(Resp().ArqBackup());
            } else {
                std::vector<std::string> resposta;
                try {
                    // The lines are collected completely before any reaches Resp(), so a
                    // conversion error cannot leave a half-filled response.
                    resposta = LerLogEstendido(numeroControle, linhas);
                } catch (const EConvertError& e) {
                    // Approved by the library: undone here, or it would stay
                    // open while the sale takes it for refused.
                    DesfazerAprovada(e.what());
                }
                for (const std::string& l : resposta) Resp().Conteudo.AdicionarLinha(l);
                TVIVaTEFDArquivo& c = Resp().Conteudo;
                c.GravaInformacao(899, 100, Operacao);
                c.GravaInformacao(899, 101, std::to_string(IDSeq));
                c.GravaInformacao(899, 102, docResposta);
                c.GravaInformacao(899, 103, std::to_string(ArredondarMeioAfastado(Valor, 2).Raw() / 100));
                // Rounded to two places before the integer division, which would otherwise just
                // cut off the remaining decimals.
                c.GravaInformacao(899, 104, std::to_string(Funcao));
                c.GravaInformacao(899, 130, "IMPRIMINDO...");
                Resp().TipoGP = TVIVaTEFDTipo::gpCliDTEF;
            }
        }
    } catch (...) {
        fechar();
        throw;
    }
    fechar();
    return 0;
}

// Asks the library twice through one buffer: zeroed it returns the short log, and with the word
// LOGESTENDIDO written in it returns the extended one. Fields are then cut at fixed byte
// positions, so the text is trimmed on the right only; trimming on the left would shift every
// column.
std::vector<std::string> TVIVaTEFDCliDTEF::LerLogEstendido(const std::string& NumeroControle,
                                                           const std::vector<std::string>& Comprovante) {
    std::vector<char> buffer(kTamBufferLog, '\0');
    xObtemLogUltimaTransacao(buffer.data());
    const std::string curto = TrimDireita(TextoAte(buffer, kTamLog));
    // Clears the short log first, so that the 12 bytes copied next, which bring no terminator, are
    // followed by zeros.
    std::fill(buffer.begin(), buffer.end(), '\0');
    std::memcpy(buffer.data(), "LOGESTENDIDO", 12);
    xObtemLogUltimaTransacao(buffer.data());
    const std::string estendido = TrimDireita(TextoAte(buffer, kTamLog));

    const std::string tipo = Trecho(curto, 11, 3);
    std::string codigo = "99", nome = "Outros Cartões";
    if (tipo == "CHQ")
        codigo = "00", nome = "Cheque";
    else if (tipo == "CDB")
        codigo = "01", nome = "Cartão de Débito";
    else if (tipo == "CCR")
        codigo = "02", nome = "Cartão de Crédito";
    else if (tipo == "CCV")
        codigo = "03", nome = "Cartão tipo Voucher";
    // The plan code is appended to the card code in field 100-000: CCR with PC gives "0203", CDB
    // with AV gives "0100". An unknown plan adds nothing and leaves two digits.
    const std::string planoLog = Trecho(curto, 112, 2);
    std::string plano;
    if (planoLog == "AV")
        plano = "00";
    else if (planoLog == "PD")
        plano = "01";
    else if (planoLog == "PS")
        plano = "02";
    else if (planoLog == "PC")
        plano = "03";

    std::vector<std::string> r;
    r.push_back("134-000 = " + NumeroControle);
    r.push_back("100-000 = " + codigo + plano);
    // The names are UTF-8 in the source, while the response lines carry Windows-1252 text.
    r.push_back("101-000 = " + Utf8ParaWin1252(nome));
    r.push_back("102-000 = T.E.F.");
    // Reorders day, month and year into year first: "25122024143000" starting at byte 14 becomes
    // "20241225143000".
    r.push_back("105-000 = " + Trecho(curto, 18, 4) + Trecho(curto, 16, 2) + Trecho(curto, 14, 2) +
                Trecho(curto, 22, 6));
    // The whole receipt must fit in one response line, so its line breaks are escaped after
    // joining.
    r.push_back("121-000 = " + EscaparBytesTEF(JuntarTexto(Comprovante, "\r\n")));
    if (codigo == "01") r.push_back("130-000 = " + NumeroDoLog(Trecho(curto, 215, 12)));
    // Read for every card type, not only debit. A field that does not convert raises
    // EConvertError, which IniciarFuncao answers by undoing the sale.
    const std::string desconto = NumeroDoLog(Trecho(estendido, 51, 12));
    if (LerNumeroBR<Currency>(desconto) > Currency()) r.push_back("135-000 = " + desconto);
    return r;
}

// The response is copied before printing starts, and the callers delete the backup only after this
// returns. The file's Windows-1252 lines are converted because the report takes UTF-8.
void TVIVaTEFDCliDTEF::ImprimirComprovante(const std::vector<std::string>& Linhas) {
    CopiarResposta();
    std::vector<std::string> imagem;
    for (const auto& l : Linhas) imagem.push_back(Win1252ParaUtf8(l));
    ImprimirRelatorioGerencial(Dono(), imagem);
}

// ---- operations ----

bool TVIVaTEFDCliDTEF::ADM() {
    if (IniciarFuncao(0, "ADM", Currency(), "0") != 0) return false;
    // Rede "0" makes FinalizarTransacao return before any library call; it only clears the
    // responses, marks the document and logs. The library side was already closed by
    // IniciarFuncao.
    FinalizarTransacao("0", true, "", "");
    return true;
}

bool TVIVaTEFDCliDTEF::CRT(const Currency& Valor, const std::string& IndiceFPG_ECF,
                           const std::string& DocumentoVinculado, int) {
    // The amount is checked before the library is called, so a rejected value leaves no
    // transaction to undo. Failures inside IniciarFuncao arrive as exceptions; its -1 comes only
    // from the ADM menu.
    ValidarValorPagamento(Valor);
    const int r = IniciarFuncao(0, "CRT", Valor, DocumentoVinculado);
    ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
    return r == 0;
}

bool TVIVaTEFDCliDTEF::CHQ(const Currency& Valor, const std::string& IndiceFPG_ECF,
                           const std::string& DocumentoVinculado, const std::string&, char,
                           const std::string&, TDateTime, const std::string&, const std::string&,
                           const std::string&, const std::string&, const std::string&, const std::string&,
                           const std::string&, const std::string&) {
    ValidarValorPagamento(Valor);
    // Function 5 is fixed for cheques, so OnObtemInformacao is not asked for a type here.
    const int r = IniciarFuncao(5, "CHQ", Valor, DocumentoVinculado);
    ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
    return r == 0;
}

void TVIVaTEFDCliDTEF::FinalizarTransacao(const std::string& Rede, bool Confirma, const std::string& NSU,
                                          const std::string& DocumentoVinculado) {
    CarregarFuncoesDLL();
    FRespostas.clear();
    // Without a handler the type stays 0, which selects the general confirmation call. Any
    // negative answer is folded into -1, which ends the transaction without confirming a card.
    int tipo = 0;
    if (OnObtemInformacao) OnObtemInformacao(tipo);
    if (tipo < 0) tipo = -1;
    MarcarDocumento(DocumentoVinculado);
    const TDateTime agora = Agora();
    GravaLog(std::string("*** FinalizaTransacaoDPOS. Confirma: ") + (Confirma ? "SIM" : "NAO") +
             " Documento: " + DocumentoVinculado + " Data: " + FormatDateTime("yyyymmdd", agora) +
             " Hora: " + FormatDateTime("hhnnss", agora));
    if (Rede == "0") return;

    int32_t r = -1;
    // Types 1, 2, 3 and 10 are the same numbers that start the matching sales in IniciarFuncao, so
    // each card type gets its own confirmation call.
    switch (tipo) {
        case -1:
            r = xFinalizaTransacao();
            break;
        case 0:
            r = xConfirmaCartao(NSU.c_str());
            break;
        case 1:
            r = xConfirmaCartaoCredito(NSU.c_str());
            break;
        case 2:
            r = xConfirmaCartaoDebito(NSU.c_str());
            break;
        case 3:
            r = xConfirmaCartaoVoucher(NSU.c_str());
            break;
        case 10:
            r = xConfirmaCartaoFrota(NSU.c_str());
            break;
        default:
            break;
    }
    // With several cards in one sale, Confirma is false until the last one, which keeps the
    // library transaction open for the remaining confirmations.
    if (r == 0 && Confirma) xFinalizaTransacao();
    // Return code 11 is treated as a refused confirmation: the operator is told and the library
    // transaction is ended unconfirmed.
    if (r == 11) {
        Dono().DoExibeMsg(Msg::opmOK, kNaoEfetuada);
        NCN(Rede, NSU, "", Currency(), "");
    }
}

void TVIVaTEFDCliDTEF::CNF(std::string Rede, std::string NSU, std::string, std::string DocumentoVinculado) {
    // The count includes the response being confirmed, provided it is not yet marked as sent,
    // hence the test against 1 and not 0. With three open cards the first call passes false; when
    // one or none is left it passes true.
    int abertas = 0;
    for (const TVIVaTEFDResp& r : Dono().RespostasPendentes())
        if (!r.CNFEnviado()) ++abertas;
    // Every card is confirmed; only the last one still open also ends the
    // library transaction.
    FinalizarTransacao(Rede, abertas <= 1, NSU, DocumentoVinculado);
}

// The arguments are ignored: the call acts on the library's whole current transaction, not on the
// single NSU.
void TVIVaTEFDCliDTEF::NCN(std::string, std::string, std::string, Currency, std::string) {
    CarregarFuncoesDLL();
    xFinalizaTransacao();
}

bool TVIVaTEFDCliDTEF::CNC(std::string Rede, std::string NSU, TDateTime, Currency Valor) {
    AvisarTransacaoNaoDesfeita(Rede, NSU, Valor);
    return false;
}

void TVIVaTEFDCliDTEF::ConfirmarEReimprimirTransacoesPendentes() {
    const std::vector<std::string> arquivos = ListarBackups();
    std::string nsus;
    auto log = [&](const std::string& erro) {
        GravaLog(Name() + " ConfirmarEReimprimirTransacoesPendentes Erro: " + erro);
    };
    for (size_t i = 0; i < arquivos.size(); ++i) {
        const std::string& arq = arquivos[i];
        // The list was taken before the loop, so a file may have disappeared in the meantime.
        if (!ArquivoExiste(arq)) continue;
        // A file whose confirmation keeps failing stays on disk and is skipped.
        TentarComRepeticao(
            Dono(),
            [&] {
                Resp().LeArquivo(arq);
                const std::string nsu = Resp().NSU;
                // A document already marked as processed is not confirmed a second time; its NSU
                // is still reported and its file still deleted.
                if (!DocumentoProcessado(Resp().DocumentoVinculado))
                    CNF(Resp().Rede, nsu, i + 1 < arquivos.size() ? "I" : "", "");
                if (!nsu.empty()) nsus += "\r\nNSU: " + nsu;
                // Deleted only after the confirmation went through, so an exception in CNF leaves
                // the backup available for another attempt.
                ApagarArquivo(arq);
            },
            log);
    }
    if (!arquivos.empty())
        Dono().DoExibeMsg(Msg::opmOK, "Transação TEF efetuada.\r\nFavor Re-Imprimir Ultimo Cupom " + nsus);
}

bool TVIVaTEFDCliDTEF::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor) {
    // A fresh response object of this client's own type is handed over, and ownership moves with
    // the unique_ptr.
    return RegistrarPagamento(IndiceFPG_ECF, Valor, std::make_unique<TVIVaTEFDRespCliDTEF>(), kRetentar);
}

}  // namespace pdv
