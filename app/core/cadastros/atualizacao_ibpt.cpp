/*
 * Replaces the rows of TB_IBPT with the NCM rows of a tax-rate file. Executar asks for
 * confirmation, then finds and reads the file before it touches the database; Gravar deletes and
 * inserts inside a transaction that is committed only when the run was not cancelled. Cancelling
 * travels through FCancelar, set by the progress callback or from outside. Lines the reader
 * reports collect in lstErro, whose content decides between Sucesso and ComErros.
 */
#include "app/core/cadastros/atualizacao_ibpt.h"

#include <vector>

#include "app/core/cadastros/controle_empresa_cadastro.h"
#include "app/core/dados/insercao_em_lote.h"
#include "app/core/dados/query.h"
#include "app/core/dados/transacao.h"
#include "platform/ao_sair.h"
#include "platform/arquivos.h"
#include "platform/enumerado.h"
#include "platform/fixed.h"
#include "platform/texto.h"

namespace pdv {

namespace {

constexpr const char* kVersaoArquivo = "15.2.A";
// The rows go to the server in multi-row inserts of this many rows, each
// row's values bound as parameters of their own.
constexpr std::size_t kLinhasPorInsert = 100;

// Only two capital letters pass, so no path separator can get into the file name; "sp" fails as
// well and leads to the name without a state.
bool UFValida(const std::string& uf) {
    return uf.size() == 2 && uf[0] >= 'A' && uf[0] <= 'Z' && uf[1] >= 'A' && uf[1] <= 'Z';
}

// A rate as the column holds it: exact, rounded half to even to two places.
Currency Aliquota(double v) { return ArredondarNBR5891(Currency::FromDouble(v), 2); }

}  // namespace

std::string UFDaEmpresa(TConexao& conexao) {
    auto dados = TControleEmpresaCadastro::GetDadosEmpresa(conexao);
    return dados->IsEmpty() ? std::string() : Trim(dados->FieldByName("UF").AsString());
}

TAtualizacaoIBPT::TAtualizacaoIBPT(TConexao& conexao, IMensagens& mensagens, std::string pathApp,
                                   std::function<std::string()> ufEmpresa)
    : conexao_(conexao),
      mensagens_(mensagens),
      pathApp_(std::move(pathApp)),
      ufEmpresa_(std::move(ufEmpresa)) {
    // The handler captures this, so the object must stay at its address for as long as the table
    // component may call back.
    VIVaIBPTax.OnErroImportacao = [this](const std::string& linha, const std::string& erro) {
        lstErro.push_back(linha);
        lstErro.push_back(erro);
        lstErro.emplace_back();
    };
}

std::string TAtualizacaoIBPT::NomeArquivo(const std::string& pathApp, const std::string& uf) {
    const std::string sigla = UFValida(uf) ? uf : std::string();
    // With "/pdv" and "SP" the result is "/pdv/ibpt/TabelaIBPTaxSP15.2.A.csv"; an empty path gives
    // a relative name that starts with "ibpt/".
    std::string base = pathApp;
    if (!base.empty() && base.back() != '/') base += '/';
    return base + "ibpt/TabelaIBPTax" + sigla + kVersaoArquivo + ".csv";
}

TAtualizacaoIBPT::TResultado TAtualizacaoIBPT::Executar() {
    FCancelar = false;
    lstErro.clear();
    TAoSair fim([this] {
        if (HabilitarOk) HabilitarOk(true);
    });
    if (!mensagens_.MsgConfirmar("Atualizar", "Deseja realmente atualizar a tabela de alíquotas IBPT?",
                                 TBotaoPadrao::Segundo))
        return TResultado::Nenhum;

    const std::string uf = ufEmpresa_ ? Trim(ufEmpresa_()) : std::string();
    const std::string nome = NomeArquivo(pathApp_, uf);
    // Searching from the end matters when the program's own folder contains "ibpt/":
    // "/ibpt/pdv/ibpt/Tabela..." must still give "ibpt/Tabela...".
    const std::string relativo = nome.substr(nome.rfind("ibpt/"));
    // Looked up ignoring letter case, as the original platform's file system did.
    const std::string arquivo = ProcurarSemCaixa(pathApp_, relativo);
    if (arquivo.empty() || !ArquivoExiste(arquivo))
        throw EVIVaIBPTax("Tabela IBPT para a UF do empresa não encontrada no diretório IBPT, verifique!");
    bool lida = false;
    try {
        lida = VIVaIBPTax.AbrirTabela(arquivo);
    } catch (const std::exception&) {
        lida = false;
    }
    if (!lida) throw EVIVaIBPTax("Arquivo de tabela IBPT não pode ser aberto!");

    if (HabilitarOk) HabilitarOk(false);
    // Counts all the rows read, also those Gravar skips, so the position may end below this
    // maximum.
    const int maximo = VIVaIBPTax.Itens().Count();
    if (AoIniciar) AoIniciar(maximo);
    int posicao = 0;
    try {
        TTransacao transacao(conexao_);
        Gravar(posicao);
        // Gravar returns normally after a cancel, so the flag has to be tested before Commit;
        // otherwise the delete and a partial insert would be stored.
        if (FCancelar) return TResultado::Cancelado;
        transacao.Commit();
    } catch (const std::exception& e) {
        mensagens_.MsgErro("Erro", std::string("Ocorreu o seguinte erro:\r\n") + e.what());
        return TResultado::Nenhum;
    }
    if (lstErro.empty()) {
        mensagens_.MsgInformar("Informação", "Tabela atualizada com sucesso!");
        return TResultado::Sucesso;
    }
    return TResultado::ComErros;
}

void TAtualizacaoIBPT::Gravar(int& posicao) {
    // DELETE, not TRUNCATE: a truncate commits by itself and a rollback could
    // no longer bring the old rows back.
    conexao_.ExecSQL("delete from TB_IBPT");
    TInsercaoEmLote insert(
        "insert into TB_IBPT (ID_CODIGO, EXTIPI, TIPO, ALIQ_NACIONAL, ALIQ_IMPORTADO, ALIQ_ESTADUAL, "
        "ALIQ_MUNICIPAL) values ",
        "(:ID_CODIGO, :EXTIPI, :TIPO, :ALIQ_NACIONAL, :ALIQ_IMPORTADO, :ALIQ_ESTADUAL, :ALIQ_MUNICIPAL)",
        [this](std::string_view sql, const TParams& params) { conexao_.ExecSQL(sql, params); },
        kLinhasPorInsert);
    const TVIVaIBPTaxRegistros& itens = VIVaIBPTax.Itens();
    const int maximo = itens.Count();
    for (int i = 0; i < itens.Count(); ++i) {
        const TVIVaIBPTaxRegistro& r = itens[i];
        if (r.Tabela != TVIVaIBPTaxTabela::tabNCM) continue;
        if (FCancelar) return;
        // A reported line keeps a row with what could be read: stored, it
        // would print understated taxes for its code.
        if (r.ComErro) continue;
        TParams valores;
        valores.CreateParam("ID_CODIGO") = r.NCM;
        valores.CreateParam("EXTIPI") = r.Excecao;
        valores.CreateParam("TIPO") = static_cast<int>(r.Tabela);
        valores.CreateParam("ALIQ_NACIONAL") = Aliquota(r.FederalNacional);
        valores.CreateParam("ALIQ_IMPORTADO") = Aliquota(r.FederalImportado);
        valores.CreateParam("ALIQ_ESTADUAL") = Aliquota(r.Estadual);
        valores.CreateParam("ALIQ_MUNICIPAL") = Aliquota(r.Municipal);
        insert.Adicionar(std::move(valores));
        // Counts rows handed to the batch, not rows the server already has.
        ++posicao;
        // A refusal only sets the flag: the next NCM row stops the loop, and after the last row
        // the test below and the one in Executar catch it.
        if (Progresso && !Progresso(posicao, maximo)) FCancelar = true;
    }
    // Sends the last, incomplete batch: of 250 rows, the final 50. After a cancel this is skipped,
    // as the transaction is dropped anyway.
    if (!FCancelar) insert.Gravar();
}

}  // namespace pdv
