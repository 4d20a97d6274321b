/*
 * Drives the Banese card program through one-line text files: a request is published, a status
 * file and an answer file are awaited, and an accepted answer is stored in a backup file before
 * any confirmation goes out. ExecutarOperacaoBanese leads both ADM and CRT. Receipts are read back
 * from the backup files, because the live answer is deleted as soon as it is stored.
 * Administrative receipts are printed at once, whereas a sale is rewritten as numbered entries in
 * Resp for the payment step that CRT runs next.
 */
#include "tef/tefd_banese.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "tef/tefd.h"
#include "tef/tefd_biblioteca.h"
#include "tef/tefd_clientes.h"

namespace pdv {

namespace {

using Msg = TVIVaTEFDOperacaoMensagem;

}  // namespace

TVIVaTEFDClass* CriarTEFBanese(TVIVaTEFD& dono) { return new TVIVaTEFDBanese(dono); }

// Entries numbered 135 are refused whatever their sequence; the inherited rule decides on the
// rest.
bool TVIVaTEFDRespBanese::LeLinha(int Identificacao, int Sequencia) const {
    return Identificacao != 135 && TVIVaTEFDRespCliDTEF::LeLinha(Identificacao, Sequencia);
}

// The inherited conversion runs first because the copy below needs its result; the lines are
// appended to the second copy and do not replace what it holds.
void TVIVaTEFDRespBanese::ConteudoToProperty() {
    TVIVaTEFDRespCliDTEF::ConteudoToProperty();
    ImagemComprovante2aVia.insert(ImagemComprovante2aVia.end(), ImagemComprovante1aVia.begin(),
                                  ImagemComprovante1aVia.end());
}

TVIVaTEFDBanese::TVIVaTEFDBanese(TVIVaTEFD& dono) : TVIVaTEFDClassPrograma(&dono) {
    SubstituirResp(std::make_unique<TVIVaTEFDRespBanese>());
    SetGPExeName("");
    SetTipo(TVIVaTEFDTipo::gpBanese);
    // The name also goes into the file names of the .tef backups that the base class writes and
    // later searches for.
    SetName("Banese");
    SetArqTemp("C:\\bcard\\req\\pergunta.tmp");
    SetArqReq("C:\\bcard\\req\\pergunta.txt");
    SetArqSTS("C:\\bcard\\resp\\status.txt");
    SetArqResp("C:\\bcard\\resp\\resposta.txt");
    // Both backups lie outside the req and resp folders, so deleting the live answer, which has
    // the same file name as the first one, leaves them alone.
    SetArqRespBkp("C:\\bcard\\resposta.txt");
    SetArqRespMovBkp("C:\\bcard\\copiamovimento.txt");
}

void TVIVaTEFDBanese::AtivarGP() { throw EVIVaTEFDErro("CliBanese não pode ser ativado localmente"); }

// The last piece may be shorter: an answer of 100 characters gives one line of 40 (offsets 24 to
// 63) and one of 36. An answer of 24 characters or fewer gives no lines.
std::vector<std::string> TVIVaTEFDBanese::LinhasComprovante(const std::string& resposta) {
    std::vector<std::string> linhas;
    for (size_t inicio = 24; inicio < resposta.size(); inicio += 40)
        linhas.push_back(resposta.substr(inicio, 40));
    return linhas;
}

// Reads in binary and drops the CR itself, so CRLF and LF endings give the same text. An empty
// file gives an empty string; a file that cannot be opened throws.
std::string TVIVaTEFDBanese::PrimeiraLinha(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    if (!f) throw EVIVaTEFDArquivo(ArquivoNaoEncontrado(arquivo));
    std::string linha;
    std::getline(f, linha);
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    return linha;
}

bool TVIVaTEFDBanese::ExecutarOperacaoBanese(const std::string& Operacao, const Currency& Valor) {
    if (Operacao == "ADM" && !OnObtemInformacao)
        throw EVIVaTEFDErro("Evento \"OnObtemInformacao\" não programado");
    PrepararOperacao();
    // Taken before the exchange, so entry 134 holds the time the operation began: 14:05:09 becomes
    // "140509".
    const std::string hora = FormatDateTime("hhnnss", Agora());

    int item = -1;
    bool ok = false;
    if (Operacao == "ADM") {
        OnObtemInformacao(item);
        ok = true;
    } else if (Operacao == "CRT") {
        ok = EnviarRequisicaoBanese(TPedido::Venda, Valor);
    }
    const bool adm = Operacao == "ADM";
    // Nothing has been stored to reprint. The operator is told, and true is returned because no
    // request has failed.
    if (adm && item == 1 && !ArquivoExiste(FArqRespBkp)) {
        Dono().DoExibeMsg(Msg::opmOK, "Não existe arquivo de resposta para imprimir");
        return true;
    }
    if (adm && item == 2) ok = EnviarRequisicaoBanese(TPedido::Funcao2, Valor);
    if (adm && item == 3) ok = EnviarRequisicaoBanese(TPedido::Funcao3, Valor);
    // A refused request ends here, before Resp is cleared or filled; the operator has already seen
    // the program's message.
    if (!ok) return false;

    Resp().Clear();
    if (adm && (item == 1 || item == 2)) {
        // Function 2 can be read from the same file as the reprint, because its accepted answer
        // has just been stored there.
        ImprimirComprovanteBanese(LinhasComprovante(PrimeiraLinha(FArqRespBkp)));
    } else if (adm && item == 3) {
        ImprimirComprovanteBanese(LinhasComprovante(PrimeiraLinha(FArqRespMovBkp)));
    } else {
        const std::vector<std::string> linhas = LinhasComprovante(PrimeiraLinha(FArqRespBkp));
        ++IDSeq;
        TVIVaTEFDArquivo& c = Resp().Conteudo;
        c.GravaInformacao(134, 0, hora);
        c.GravaInformacao(102, 0, "T.E.F.");
        c.GravaInformacao(121, 0, EscaparBytesTEF(JuntarTexto(linhas, "\r\n")));
        c.GravaInformacao(899, 100, Operacao);
        c.GravaInformacao(899, 101, std::to_string(IDSeq));
        c.GravaInformacao(899, 103, std::to_string(ArredondarMeioAfastado(Valor, 2).Raw() / 100));
        c.GravaInformacao(899, 104, Operacao);
        c.GravaInformacao(899, 130, "IMPRIMINDO...");
        Resp().TipoGP = TVIVaTEFDTipo::gpBanese;
    }
    return true;
}

bool TVIVaTEFDBanese::EnviarRequisicaoBanese(TPedido pedido, const Currency& Valor) {
    std::string linha;
    switch (pedido) {
        case TPedido::Venda: {
            // The amount in cents: the fixed Brazilian format, whatever the locale.
            std::string centavos = SubstituirTexto(FormatarNumero("0.00", Valor), ",", "");
            // Pads to 12 digits: 12.50 is formatted as "12,50", becomes "1250" and is sent as
            // "SP0001TTTTC000000001250". A longer number is not cut.
            if (centavos.size() < 12) centavos.insert(0, 12 - centavos.size(), '0');
            linha = "SP0001TTTTC" + centavos;
            break;
        }
        case TPedido::Funcao2:
            linha = "SP0001TTTTL";
            break;
        case TPedido::Funcao3:
            linha = "SP0001TTTTM";
            break;
    }
    GravaLog(Name() + " EnviarRequisicaoBanese: " + linha);
    PublicarPedido(linha + "\r\n");
    return AguardarRespostaBanese(pedido);
}

bool TVIVaTEFDBanese::AguardarRespostaBanese(TPedido pedido) {
    bool ok = false;
    try {
        // The status file is awaited first and removed at once. The result of the second wait is
        // not needed, since the check for the answer file below decides for both cases.
        const bool status = AguardarResposta("", [&] { return ArquivoExiste(ArqSTS()); });
        std::remove(ArqSTS().c_str());
        if (status) AguardarResposta("", [&] { return ArquivoExiste(ArqResp()); });
        if (!ArquivoExiste(ArqResp())) throw EVIVaTEFDArquivo(ArquivoNaoEncontrado(ArqResp()));
        const std::string linha = PrimeiraLinha(ArqResp());
        GravaLog(Name() + " AguardarRespostaBanese: " + linha);
        // The 19th and 20th characters must be "00" for an accepted answer. The length is tested
        // first, as compare throws when its start lies past the end. A refusal carries its message
        // from the 25th character on.
        if (linha.size() < 20 || linha.compare(18, 2, "00") != 0) {
            ApagarArquivo(ArqResp());
            Dono().DoExibeMsg(Msg::opmOK,
                              Win1252ParaUtf8(linha.size() > 24 ? linha.substr(24) : std::string()));
        } else {
            // Stored before the live answer is deleted. Function 3 has its own file, so it does
            // not overwrite the receipt that a reprint needs.
            GravarArquivo(pedido == TPedido::Funcao3 ? FArqRespMovBkp : FArqRespBkp,
                          LerArquivoBinario(ArqResp()));
            ApagarArquivo(ArqSTS());
            ApagarArquivo(ArqResp());
            if (pedido != TPedido::Funcao3) CNF("", "", "", "");
            ok = true;
        }
    } catch (...) {
        // The request is withdrawn on failure as well as on success, so that it does not stay in
        // the folder after the wait has ended.
        std::remove(ArqReq().c_str());
        throw;
    }
    std::remove(ArqReq().c_str());
    return ok;
}

// Writes the text under the temporary name and renames it, so the request appears complete. No
// reply is read: fixed pauses of 1, 2 and 2 seconds give the program time, and then leftover
// answer and status files are removed.
void TVIVaTEFDBanese::CNF(std::string, std::string, std::string, std::string) {
    GravaLog(Name() + " CNF");
    GravarArquivo(ArqTemp(), "CF0000TTTT00\r\n");
    Dono().Aguardar(1000);
    if (std::rename(ArqTemp().c_str(), ArqReq().c_str()) != 0)
        throw EVIVaTEFDArquivo("Erro ao Renomear:\r\n" + ArqTemp() + "para:" + "\r\n" + ArqReq());
    Dono().Aguardar(2000);
    std::remove(ArqResp().c_str());
    Dono().Aguardar(2000);
    std::remove(ArqSTS().c_str());
}

void TVIVaTEFDBanese::ImprimirComprovanteBanese(const std::vector<std::string>& Linhas) {
    // CopiarResposta gives Resp the backup name that the last step deletes.
    CopiarResposta();
    std::vector<std::string> imagem;
    for (const auto& l : Linhas) imagem.push_back(Win1252ParaUtf8(l));
    ImprimirRelatorioGerencial(Dono(), imagem);
    // A report is no transaction: its backup would be taken for one at the
    // next start.
    ApagarArquivo(Resp().ArqBackup());
}

bool TVIVaTEFDBanese::ADM() { return ExecutarOperacaoBanese("ADM", Currency()); }

bool TVIVaTEFDBanese::CRT(const Currency& Valor, const std::string& IndiceFPG_ECF, const std::string&, int) {
    // The amount is checked before anything is sent, so an invalid one leaves no request behind.
    ValidarValorPagamento(Valor);
    if (!ExecutarOperacaoBanese("CRT", Valor)) return false;
    ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
    return true;
}

}  // namespace pdv
