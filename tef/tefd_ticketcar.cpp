/*
 * Runs one exchange of files with the TicketCar program per operation. ADM and CRT both go through
 * ExecutarOperacaoTicketCar, which has the request written, the program started and its status
 * file awaited, then reads the receipt lines from the answer. An administrative receipt is printed
 * at once and its backup deleted; a sale's receipt is stored in the response, which CRT then hands
 * to the payment processing. fConteudoRet holds the status and fConteudoResp the answer, both
 * refilled for every request. Failures reach the caller as exceptions.
 */
#include "tef/tefd_ticketcar.h"

#include <cstdio>
#include <fstream>

#include "platform/arquivos.h"
#include "platform/processo.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tef/tefd.h"
#include "tef/tefd_biblioteca.h"
#include "tef/tefd_clientes.h"
#include "tef/tefd_resp_clisitef.h"

namespace pdv {

namespace {

using Msg = TVIVaTEFDOperacaoMensagem;

// To the nearest integer, halves away from zero.
std::string Inteiro(double v, int escala) {
    // Writes a decimal as an integer without separator: 1.5 at scale 100 gives "150", and 2.499 at
    // scale 1000 gives "2499".
    return std::to_string(static_cast<long long>(ArredondarMeioAfastado(v * escala, 0)));
}

}  // namespace

TVIVaTEFDClass* CriarTEFTicketCar(TVIVaTEFD& dono) { return new TVIVaTEFDTicketCar(dono); }

bool TVIVaTEFDRespTicketCar::LeLinha(int Identificacao, int Sequencia) const {
    // These fields are refused before the Banese rule is asked, so that rule cannot let them in;
    // everything else is left to it.
    if (Identificacao == 505 || Identificacao == 506) return false;
    if (Identificacao == 899 && Sequencia == 130) return false;
    return TVIVaTEFDRespBanese::LeLinha(Identificacao, Sequencia);
}

TVIVaTEFDTicketCar::TVIVaTEFDTicketCar(TVIVaTEFD& dono) : TVIVaTEFDClassPrograma(&dono) {
    // The type installed here must match what NovaResposta creates, or later responses would
    // follow another mapping.
    SubstituirResp(std::make_unique<TVIVaTEFDRespTicketCar>());
    SetTipo(TVIVaTEFDTipo::gpTicketCar);
    SetName("TicketCar");
    SetArqTemp("C:\\TCS\\TX\\INTTCS.tmp");
    SetArqReq("C:\\TCS\\TX\\INTTCS.001");
    SetArqSTS("C:\\TCS\\RX\\INTTCS.RET");
    SetArqResp("C:\\TCS\\RX\\INTTCS.001");
    SetGPExeName("C:\\TCS\\tcs.exe");
}

void TVIVaTEFDTicketCar::AtivarGP() { throw EVIVaTEFDErro("TicketCar não pode ser ativado localmente"); }

void TVIVaTEFDTicketCar::ExecutarOperacaoTicketCar(const std::string& Operacao, const Currency& Valor) {
    // Both handlers are checked before anything is prepared or written: calling an empty
    // std::function would otherwise fail halfway through the request. A plain ADM, without
    // AtualizaPrecos, needs neither.
    if (Operacao == "CRT" && !OnObtemDadosVenda)
        throw EVIVaTEFDErro("Evento \"OnObtemDadosVenda\" não programado");
    if (Operacao == "ADM" && AtualizaPrecos && !OnObtemListaProdutos)
        throw EVIVaTEFDErro("Evento \"OnObtemListaProdutos\" não programado");
    PrepararOperacao();
    // Taken before the request, so 134-000 records when the operation began, not when the answer
    // arrived: 14:05:09 gives "140509".
    const std::string hora = FormatDateTime("hhnnss", Agora());

    // A refusal's text was just shown: the error carries none.
    if (!EnviarRequisicaoTicketCar(Operacao, Operacao == "CRT" ? Valor : Currency())) throw EVIVaTEFDErro("");
    Resp().Clear();
    // 514-000 tells how many receipt lines follow, and they are numbered from 515-001.
    const int n = fConteudoResp.LeInformacao(514, 0).AsInteger();
    std::vector<std::string> linhas;
    // The sequence part of a field has three digits, so 999 is the last line that can be
    // addressed, whatever the count says.
    for (int i = 1; i <= n && i < 1000; ++i) {
        const std::string l = fConteudoResp.LeInformacao(515, i).AsString();
        // Drops the first and last characters, which enclose the text: a value of 5 characters
        // yields the middle 3. A value shorter than 2 becomes an empty line, so the receipt keeps
        // its spacing.
        linhas.push_back(l.size() >= 2 ? l.substr(1, l.size() - 2) : std::string());
    }
    if (Operacao == "ADM") {
        CopiarResposta();
        std::vector<std::string> imagem;
        for (const auto& l : linhas) imagem.push_back(Win1252ParaUtf8(l));
        ImprimirRelatorioGerencial(Dono(), imagem, false);
        // A report is no transaction: its backup would be taken for one at
        // the next start.
        ApagarArquivo(Resp().ArqBackup());
        return;
    }
    TVIVaTEFDArquivo& c = Resp().Conteudo;
    // The program's answer is the base; the fields written below complete it with what a sale's
    // response needs.
    c = fConteudoResp;
    ++IDSeq;
    c.GravaInformacao(134, 0, hora);
    c.GravaInformacao(102, 0, "T.E.F.");
    // The whole receipt goes into one field, with its line breaks escaped so that it remains a
    // single line of the file.
    c.GravaInformacao(121, 0, EscaparBytesTEF(JuntarTexto(linhas, "\r\n")));
    c.GravaInformacao(899, 100, "CRT");
    c.GravaInformacao(899, 101, std::to_string(IDSeq));
    // The amount asked for, in cents without separator. Raw counts ten-thousandths, so 12.34 is
    // 123400 and becomes "1234"; rounding first makes the division exact.
    c.GravaInformacao(899, 103, std::to_string(ArredondarMeioAfastado(Valor, 2).Raw() / 100));
    c.GravaInformacao(899, 104, "CRT");
    Resp().TipoGP = TVIVaTEFDTipo::gpTicketCar;
}

bool TVIVaTEFDTicketCar::EnviarRequisicaoTicketCar(const std::string& Operacao, const Currency& Valor) {
    std::string dados;
    // For a price update the application's lines are the entire request: no numbered fields and no
    // 999-999 line are added.
    if (Operacao == "ADM" && AtualizaPrecos) {
        std::vector<std::string> lista;
        OnObtemListaProdutos(lista);
        for (const auto& l : lista) dados += Utf8ParaWin1252(l) + "\r\n";
    } else {
        TVIVaTEFDArquivo pedido;
        // Read once, so the time and the midnight it is measured from belong to the same day even
        // when the clock passes midnight here.
        const TDateTime agora = Agora();
        pedido.GravaInformacao(500, 0, Operacao);
        // Seconds since midnight: 01:00:05 gives 3605.
        pedido.GravaInformacao(501, 0, std::to_string(SecondsBetween(agora, DateOf(agora))));
        if (Operacao == "CRT") {
            int gnf = 0, coo = 0, cnf = 0, produto = 0, prodServ = 0, iss = 0, totalizador = 0;
            std::string codTCS, descricao;
            double quantidade = 0, desconto = 0, unitario = 0;
            // The scales differ by field: quantity and discount go in hundredths, the unit price
            // in thousandths, the amount in cents.
            OnObtemDadosVenda(gnf, coo, cnf, produto, prodServ, iss, totalizador, codTCS, descricao,
                              quantidade, desconto, unitario);
            pedido.GravaInformacao(502, 0, std::to_string(NumCaixa));
            pedido.GravaInformacao(503, 0, std::to_string(gnf));
            pedido.GravaInformacao(504, 0, std::to_string(coo));
            pedido.GravaInformacao(505, 0, std::to_string(NumLoja));
            pedido.GravaInformacao(506, 0, Utf8ParaWin1252(codTCS));
            pedido.GravaInformacao(507, 0, Inteiro(quantidade, 100));
            pedido.GravaInformacao(508, 0, Inteiro(desconto, 100));
            pedido.GravaInformacao(509, 0, std::to_string(produto));
            pedido.GravaInformacao(509, 1, Utf8ParaWin1252(descricao));
            pedido.GravaInformacao(510, 0, std::to_string(ArredondarMeioAfastado(Valor, 2).Raw() / 100));
            pedido.GravaInformacao(518, 0, std::to_string(prodServ));
            pedido.GravaInformacao(519, 0, Inteiro(unitario, 1000));
            pedido.GravaInformacao(520, 0, std::to_string(iss));
            pedido.GravaInformacao(521, 0, std::to_string(cnf));
            pedido.GravaInformacao(522, 0, std::to_string(totalizador));
        }
        pedido.GravaInformacao(999, 999, "0");
        for (const auto& l : pedido.Linhas()) dados += l + "\r\n";
    }
    // The request must be in place before the program starts, since the program is launched to
    // read it.
    PublicarPedido(dados);

    // Started without a shell, with its argument list only.
    std::vector<std::string> argumentos = {FPrograma};
    if (AtualizaPrecos) argumentos.push_back("/A");
    GravaLog(Name() + " Iniciando: " + JuntarTexto(argumentos, " "));
    try {
        IniciarProgramaDesacoplado(argumentos);
    } catch (const EProcessoErro& e) {
        // Without a running program the request would stay behind. std::remove reports failure
        // only by its result, ignored here, so the cleanup cannot replace the start error.
        std::remove(ArqReq().c_str());
        throw EVIVaTEFDErro(e.what());
    }
    return AguardarRespostaTicketCar();
}

// Returns true with fConteudoResp filled, or false after the program's refusal was shown to the
// operator; other failures throw. The request file is removed on all of these paths.
bool TVIVaTEFDTicketCar::AguardarRespostaTicketCar() {
    bool ok = false;
    try {
        // Cleared before the wait, so a failed exchange cannot leave the previous operation's data
        // to be read as its own.
        fConteudoRet.Clear();
        fConteudoResp.Clear();
        AguardarResposta("", [&] { return ArquivoExiste(ArqSTS()); });
        fConteudoRet.LeArquivo(ArqSTS());
        // A 517-000 other than zero is a refusal, and 517-001 carries its text.
        if (fConteudoRet.LeInformacao(517, 0).AsInteger() != 0) {
            ApagarArquivo(ArqSTS());
            Dono().DoExibeMsg(Msg::opmOK, Win1252ParaUtf8(fConteudoRet.LeInformacao(517, 1).AsString()));
            fConteudoRet.Clear();
        } else if (!ArquivoExiste(ArqResp())) {
            // The answer must be there with the status: the operator sees which file is missing.
            fConteudoRet.Clear();
            throw EVIVaTEFDArquivo(ArquivoNaoEncontrado(ArqResp()));
        } else {
            // The answer is loaded before either file is deleted; a failed read therefore leaves
            // both on disk.
            fConteudoResp.LeArquivo(ArqResp());
            ApagarArquivo(ArqSTS());
            ApagarArquivo(ArqResp());
            ok = true;
        }
    } catch (...) {
        std::remove(ArqReq().c_str());
        throw;
    }
    std::remove(ArqReq().c_str());
    return ok;
}

bool TVIVaTEFDTicketCar::ADM() {
    ExecutarOperacaoTicketCar("ADM", Currency());
    // A refusal or an error leaves by exception, so true is the only value returned.
    return true;
}

bool TVIVaTEFDTicketCar::CRT(const Currency& Valor, const std::string& IndiceFPG_ECF, const std::string&,
                             int) {
    // The amount is validated before the exchange, and the payment processed only after it, when
    // Resp() holds the completed answer. The linked document and the currency are not used by this
    // client.
    ValidarValorPagamento(Valor);
    ExecutarOperacaoTicketCar("CRT", Valor);
    ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
    return true;
}

}  // namespace pdv
