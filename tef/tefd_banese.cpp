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

std::string ArquivoNaoEncontrado(const std::string& nome) {
    return "Arquivo: \r\n" + nome + "\r\n" + "não encontrado";
}

void Gravar(const std::string& nome, const std::string& dados) {
    std::ofstream f(nome, std::ios::binary | std::ios::trunc);
    f << dados;
    if (!f) throw EVIVaTEFDArquivo("Erro ao gravar o arquivo:\r\n" + nome);
}

}  // namespace

TVIVaTEFDClass* CriarTEFBanese(TVIVaTEFD& dono) { return new TVIVaTEFDBanese(dono); }

void TVIVaTEFDRespBanese::ConteudoToProperty() {
    TVIVaTEFDRespCliDTEF::ConteudoToProperty();
    ImagemComprovante2aVia.insert(ImagemComprovante2aVia.end(), ImagemComprovante1aVia.begin(),
                                  ImagemComprovante1aVia.end());
}

TVIVaTEFDBanese::TVIVaTEFDBanese(TVIVaTEFD& dono) : TVIVaTEFDClass(&dono) {
    SubstituirResp(std::make_unique<TVIVaTEFDRespBanese>());
    SetGPExeName("");
    SetTipo(TVIVaTEFDTipo::gpBanese);
    SetName("Banese");
    SetArqTemp("C:\\bcard\\req\\pergunta.tmp");
    SetArqReq("C:\\bcard\\req\\pergunta.txt");
    SetArqSTS("C:\\bcard\\resp\\status.txt");
    SetArqResp("C:\\bcard\\resp\\resposta.txt");
    SetArqRespBkp("C:\\bcard\\resposta.txt");
    SetArqRespMovBkp("C:\\bcard\\copiamovimento.txt");
}

void TVIVaTEFDBanese::SetArqTemp(const std::string& v) { FArqTemp = NomeArquivoLocal(v); }
void TVIVaTEFDBanese::SetArqReq(const std::string& v) { FArqReq = NomeArquivoLocal(v); }
void TVIVaTEFDBanese::SetArqSTS(const std::string& v) { FArqSTS = NomeArquivoLocal(v); }
void TVIVaTEFDBanese::SetArqResp(const std::string& v) { FArqResp = NomeArquivoLocal(v); }
void TVIVaTEFDBanese::SetArqRespBkp(const std::string& v) { FArqRespBkp = NomeArquivoLocal(v); }
void TVIVaTEFDBanese::SetArqRespMovBkp(const std::string& v) { FArqRespMovBkp = NomeArquivoLocal(v, false); }

void TVIVaTEFDBanese::AtivarGP() { throw EVIVaTEFDErro("CliBanese não pode ser ativado localmente"); }

std::vector<std::string> TVIVaTEFDBanese::LinhasComprovante(const std::string& resposta) {
    std::vector<std::string> linhas;
    for (size_t inicio = 24; inicio < resposta.size(); inicio += 40) linhas.push_back(resposta.substr(inicio, 40));
    return linhas;
}

std::string TVIVaTEFDBanese::PrimeiraLinha(const std::string& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    if (!f) throw EVIVaTEFDArquivo(ArquivoNaoEncontrado(arquivo));
    std::string linha;
    std::getline(f, linha);
    if (!linha.empty() && linha.back() == '\r') linha.pop_back();
    return linha;
}

bool TVIVaTEFDBanese::ExecutarOperacaoBanese(const std::string& Operacao, const Currency& Valor) {
    if (Operacao == "ADM" && !OnObtemInformacao) throw EVIVaTEFDErro("Evento \"OnObtemInformacao\" não programado");
    for (const std::string& n : {FArqTemp, FArqReq, FArqSTS, FArqResp}) ApagarArquivo(n);
    if (FAguardandoResposta) throw EVIVaTEFDErro("Requisição anterior não concluida");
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
    if (adm && item == 1 && !ArquivoExiste(FArqRespBkp)) {
        Dono().DoExibeMsg(Msg::opmOK, "Não existe arquivo de resposta para imprimir");
        return true;
    }
    if (adm && item == 2) ok = EnviarRequisicaoBanese(TPedido::Funcao2, Valor);
    if (adm && item == 3) ok = EnviarRequisicaoBanese(TPedido::Funcao3, Valor);
    if (!ok) return false;

    Resp().Clear();
    if (adm && (item == 1 || item == 2)) {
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
            if (centavos.size() < 12) centavos.insert(0, 12 - centavos.size(), '0');
            linha = "SP0001TTTTC" + centavos;
            break;
        }
        case TPedido::Funcao2: linha = "SP0001TTTTL"; break;
        case TPedido::Funcao3: linha = "SP0001TTTTM"; break;
    }
    GravaLog(Name() + " EnviarRequisicaoBanese: " + linha);
    Gravar(FArqTemp, linha + "\r\n");
    if (std::rename(FArqTemp.c_str(), FArqReq.c_str()) != 0)
        throw EVIVaTEFDArquivo("Erro ao Renomear:\r\n" + FArqTemp + "para:" + "\r\n" + FArqReq);
    return AguardarRespostaBanese(pedido);
}

bool TVIVaTEFDBanese::AguardarRespostaBanese(TPedido pedido) {
    bool ok = false;
    try {
        const bool status = AguardarResposta("", [&] { return ArquivoExiste(FArqSTS); });
        std::remove(FArqSTS.c_str());
        if (status) AguardarResposta("", [&] { return ArquivoExiste(FArqResp); });
        if (!ArquivoExiste(FArqResp)) throw EVIVaTEFDArquivo(ArquivoNaoEncontrado(FArqResp));
        const std::string linha = PrimeiraLinha(FArqResp);
        GravaLog(Name() + " AguardarRespostaBanese: " + linha);
        if (linha.size() < 20 || linha.compare(18, 2, "00") != 0) {
            ApagarArquivo(FArqResp);
            Dono().DoExibeMsg(Msg::opmOK, Win1252ParaUtf8(linha.size() > 24 ? linha.substr(24) : std::string()));
        } else {
            Gravar(pedido == TPedido::Funcao3 ? FArqRespMovBkp : FArqRespBkp, LerArquivoBinario(FArqResp));
            ApagarArquivo(FArqSTS);
            ApagarArquivo(FArqResp);
            if (pedido != TPedido::Funcao3) CNF("", "", "", "");
            ok = true;
        }
    } catch (...) {
        std::remove(FArqReq.c_str());
        throw;
    }
    std::remove(FArqReq.c_str());
    return ok;
}

void TVIVaTEFDBanese::CNF(std::string, std::string, std::string, std::string) {
    GravaLog(Name() + " CNF");
    Gravar(FArqTemp, "CF0000TTTT00\r\n");
    Dono().Aguardar(1000);
    if (std::rename(FArqTemp.c_str(), FArqReq.c_str()) != 0)
        throw EVIVaTEFDArquivo("Erro ao Renomear:\r\n" + FArqTemp + "para:" + "\r\n" + FArqReq);
    Dono().Aguardar(2000);
    std::remove(FArqResp.c_str());
    Dono().Aguardar(2000);
    std::remove(FArqSTS.c_str());
}

void TVIVaTEFDBanese::ImprimirComprovanteBanese(const std::vector<std::string>& Linhas) {
    CopiarResposta();
    std::vector<std::string> imagem;
    for (const auto& l : Linhas) imagem.push_back(Win1252ParaUtf8(l));
    ImprimirRelatorioGerencial(Dono(), imagem);
}

bool TVIVaTEFDBanese::ADM() { return ExecutarOperacaoBanese("ADM", Currency()); }

bool TVIVaTEFDBanese::CRT(const Currency& Valor, const std::string& IndiceFPG_ECF, const std::string&, int) {
    ValidarValorPagamento(Valor);
    if (!ExecutarOperacaoBanese("CRT", Valor)) return false;
    ProcessarRespostaPagamento(IndiceFPG_ECF, Valor);
    return true;
}

bool TVIVaTEFDBanese::CHQ(const Currency&, const std::string&, const std::string&, const std::string&, char,
                          const std::string&, TDateTime, const std::string&, const std::string&, const std::string&,
                          const std::string&, const std::string&, const std::string&, const std::string&,
                          const std::string&) {
    return false;
}

bool TVIVaTEFDBanese::CNC(std::string Rede, std::string NSU, TDateTime, Currency Valor) {
    AvisarTransacaoNaoDesfeita(Rede, NSU, Valor);
    return false;
}

void TVIVaTEFDBanese::NCN(std::string Rede, std::string NSU, std::string, Currency Valor, std::string) {
    AvisarTransacaoNaoDesfeita(Rede, NSU, Valor);
}

bool TVIVaTEFDBanese::ProcessarRespostaPagamento(const std::string& IndiceFPG_ECF, const Currency& Valor) {
    IVIVaTEFDDono& dono = Dono();
    Resp().SetIndiceFPG_ECF(IndiceFPG_ECF);
    CopiarResposta();
    auto copia = std::make_unique<TVIVaTEFDRespBanese>();
    copia->Assign(Resp());
    TVIVaTEFDRespostasPendentes& pendentes = dono.RespostasPendentes();
    TVIVaTEFDResp& pendente = pendentes.Add(std::move(copia));
    RegistrarPagamentoECF(dono, pendente, IndiceFPG_ECF, Valor, kImpressoraNaoResponde, true);
    // The sale closes once paid, also after an unregistered payment.
    if (pendentes.SaldoRestante() <= Currency() && dono.AutoFinalizarCupom()) {
        dono.FinalizarCupom(false);
        dono.ImprimirTransacoesPendentes();
    }
    return true;
}

void TVIVaTEFDBanese::ConfirmarEReimprimirTransacoesPendentes() {
    const std::vector<std::string> arquivos = ListarBackups();
    std::string nsus;
    for (const std::string& arq : arquivos) {
        if (!ArquivoExiste(arq)) continue;
        // A file whose confirmation keeps failing stays on disk and is skipped.
        TentarComRepeticao(Dono(), [&] {
            Resp().LeArquivo(arq);
            const std::string nsu = Resp().NSU;
            CNF(Resp().Rede, nsu, "", "");
            if (!nsu.empty()) nsus += "\r\nNSU: " + nsu;
            ApagarArquivo(arq);
        });
    }
    if (!arquivos.empty())
        Dono().DoExibeMsg(Msg::opmOK, "Transação TEF efetuada.\r\nFavor Re-Imprimir Ultimo Cupom " + nsus);
}

}  // namespace pdv
