/*
 * Plays the two parties a TEF client deals with, the payment manager and the owner. Each Passo
 * call takes at most one request file, records it in Pedidos and, unless told to stay silent,
 * writes a status file and then, where the operation has one, a response scripted in Roteiros or a
 * default one. TDonoTeste answers from fields the test sets beforehand and records calls in
 * Mensagens and Comandos. TClienteTeste takes its file paths from a TGerenciadorTeste, so the
 * manager must be built first.
 */
#include "tests/tef/tefd_apoio.h"

#include <filesystem>
#include <fstream>

#include "platform/arquivos.h"
#include "platform/formatar_numero.h"
#include "platform/relogio.h"
#include "platform/texto.h"

namespace pdv::test {

namespace {

// Returns the text between "chave = " and the line end: "001-000 = 7" gives "7", and an absent key
// gives empty text. When no line end follows, the count becomes huge and substr stops at the end
// of the data.
std::string ValorDaChave(const std::string& bytes, const std::string& chave) {
    const std::string prefixo = chave + " = ";
    const auto pos = bytes.find(prefixo);
    if (pos == std::string::npos) return {};
    const auto fim = bytes.find("\r\n", pos);
    return bytes.substr(pos + prefixo.size(), fim - pos - prefixo.size());
}

}  // namespace

TGerenciadorTeste::TGerenciadorTeste(const std::string& pasta) {
    std::filesystem::create_directories(pasta + "/req");
    std::filesystem::create_directories(pasta + "/resp");
    ArqReq = pasta + "/req/intpos.001";
    ArqTmp = pasta + "/req/intpos.tmp";
    ArqSTS = pasta + "/resp/intpos.sts";
    ArqResp = pasta + "/resp/intpos.001";
}

std::vector<std::string> TGerenciadorTeste::Headers() const {
    std::vector<std::string> h;
    for (const auto& p : Pedidos) h.push_back(p.header);
    return h;
}

std::string TGerenciadorTeste::Montar(const std::string& header, int id,
                                      const std::vector<std::string>& linhas) {
    std::string dados = "000-000 = " + header + "\r\n001-000 = " + std::to_string(id) + "\r\n";
    for (const auto& l : linhas) dados += Utf8ParaWin1252(l) + "\r\n";
    return dados + "999-999 = 0\r\n";
}

void TGerenciadorTeste::Escrever(const std::string& arquivo, const std::string& dados) {
    // Writing under another name and renaming means a reader polling for `arquivo` finds it
    // complete or not at all. The temporary stream is closed at the end of its statement, before
    // the rename.
    const std::string tmp = arquivo + ".parcial";
    std::ofstream(tmp, std::ios::binary) << dados;
    std::filesystem::rename(tmp, arquivo);
}

void TGerenciadorTeste::Passo() {
    // A postponed response waits until the previous one has been removed, and only one goes out
    // per call.
    if (!FAdiados.empty() && !ArquivoExiste(ArqResp)) {
        Escrever(ArqResp, FAdiados.front());
        FAdiados.erase(FAdiados.begin());
    }
    if (!ArquivoExiste(ArqReq)) return;
    Pedido p;
    p.bytes = LerArquivoBinario(ArqReq);
    // Removed once read, or the next call would take the same request again.
    std::filesystem::remove(ArqReq);
    p.header = ValorDaChave(p.bytes, "000-000");
    // A request must carry a numeric 001-000; std::stoi throws otherwise.
    p.id = std::stoi(ValorDaChave(p.bytes, "001-000"));
    p.nsu = ValorDaChave(p.bytes, "012-000");
    Pedidos.push_back(p);
    // The request is already in Pedidos here, so a test can check even those left unanswered.
    if (!Ativo || (!p.nsu.empty() && NSUsSemStatus.count(p.nsu))) return;
    Escrever(ArqSTS, Montar(p.header, p.id, {}));
    if (p.header == "ATV" || p.header == "CNF" || p.header == "NCN") return;

    Roteiro r;
    auto& fila = Roteiros[p.header];
    if (!fila.empty()) {
        r = fila.front();
        fila.pop_front();
    } else {
        // FNsu starts at 100 and is raised first, so the first default answer carries 101.
        r.linhas = {"009-000 = 0", "010-000 = REDE1", "012-000 = " + std::to_string(++FNsu), "027-000 = FIN"};
    }
    // The manager answers with the document and amount asked.
    for (const char* chave : {"002-000", "003-000"}) {
        // Copies the request's value only when it has one and the script has no line for that key,
        // so a script can answer with a different document or amount.
        const std::string valor = ValorDaChave(p.bytes, chave);
        bool tem = valor.empty();
        for (const auto& l : r.linhas) tem = tem || l.rfind(chave, 0) == 0;
        if (!tem) r.linhas.push_back(std::string(chave) + " = " + valor);
    }
    if (r.semResposta) return;
    if (r.antigaAntes) {
        // For request 8, a response with ID 7 is written now and the one with ID 8 queued, so the
        // client meets a response that is not its own first.
        Escrever(ArqResp, Montar(p.header, p.id - 1, r.linhas));
        FAdiados.push_back(Montar(p.header, p.id, r.linhas));
        return;
    }
    Escrever(ArqResp, Montar(p.header, p.id, r.linhas));
}

std::vector<std::string> TDonoTeste::TextosMensagens(TVIVaTEFDOperacaoMensagem op) const {
    std::vector<std::string> r;
    for (const auto& m : Mensagens)
        if (m.op == op) r.push_back(m.texto);
    return r;
}

TModalResult TDonoTeste::DoExibeMsg(TVIVaTEFDOperacaoMensagem Operacao, const std::string& Mensagem, bool) {
    Mensagens.push_back({Operacao, Mensagem});
    // Only yes/no questions use up an entry of Respostas; other messages get mrOk and leave the
    // queue alone.
    if (Operacao != TVIVaTEFDOperacaoMensagem::opmYesNo) return mrOk;
    if (Respostas.empty()) return mrNo;
    const TModalResult r = Respostas.front();
    Respostas.pop_front();
    return r;
}

int TDonoTeste::ComandarECF(TVIVaTEFDOperacaoECF Operacao) {
    Comandos.push_back(std::string(NomeElemento(Operacao)));
    // A cancelled coupon or a closed document frees the printer.
    if (Operacao == TVIVaTEFDOperacaoECF::opeCancelaCupom ||
        Operacao == TVIVaTEFDOperacaoECF::opeFechaGerencial ||
        Operacao == TVIVaTEFDOperacaoECF::opeFechaVinculado)
        Estado = 'L';
    return 1;
}

int TDonoTeste::ECFPagamento(const std::string& Indice, const Currency& Valor) {
    Comandos.push_back("ECFPagamento " + Indice + " " + FormatarNumero("0.00", Valor));
    return 1;
}

int TDonoTeste::ECFImprimeVia(TVIVaTEFDTipoRelatorio TipoRelatorio, int Via,
                              const std::vector<std::string>& Imagem) {
    // Recorded before the simulated failure, so failed attempts also appear in Comandos. With
    // FalhasImpressao at 2, two calls throw and the third returns 1.
    Comandos.push_back("ECFImprimeVia " + std::string(NomeElemento(TipoRelatorio)) + " " +
                       std::to_string(Via) + " " + JuntarTexto(Imagem, "|"));
    if (FalhasImpressao > 0) {
        --FalhasImpressao;
        throw EVIVaTEFDECF("Falha na impressora");
    }
    return 1;
}

void TDonoTeste::CancelarTransacoesPendentes() {
    Comandos.push_back("CancelarTransacoesPendentes");
    if (Cliente) Cliente->CancelarTransacoesPendentesClass();
    // Cleared last, so the list still has its entries while the client's cancellation runs.
    Pendentes.Clear();
}

void TDonoTeste::Aguardar(int ms) { Dormir(ms); }

TClienteTeste::TClienteTeste(TVIVaComponent* dono, const TGerenciadorTeste& ger, TVIVaTEFDTipo tipo,
                             const std::string& nome)
    : TVIVaTEFDClass(dono) {
    SubstituirResp(std::make_unique<TVIVaTEFDRespTXT>());
    SetTipo(tipo);
    SetName(nome);
    // The same four paths as the manager's, so that Passo finds the client's requests and the
    // client finds its answers.
    SetArqReq(ger.ArqReq);
    SetArqTmp(ger.ArqTmp);
    SetArqSTS(ger.ArqSTS);
    SetArqResp(ger.ArqResp);
}

}  // namespace pdv::test
