/*
 * Holds the main window's static tables (actions, menus, toolbar) and the locked or unlocked state
 * of its actions. The constructor makes one TAcao for each row of the action table, and menus and
 * toolbar refer to these by name. FormCreate puts the actions in the locked state and picks the
 * fiscal menu, then FormShow warns about pending notes. Habilitar and Desabilitar, also bound to
 * the two hidden actions, switch the state afterwards; each change reaches the view through
 * TAcao's own notification.
 */
#include "app/core/aplicacao/controle_principal.h"

#include <stdexcept>

#include "app/core/aplicacao/senha_supervisor.h"
#include "platform/log.h"

namespace pdv {

// The row order matters beyond display: acoes_ is filled in this order and Desabilitar pairs both
// by index. Names must match those in Menus and BarraFerramentas exactly, since Acao compares them
// with letter case.
const std::vector<TControlePrincipal::TDefinicaoAcao>& TControlePrincipal::TabelaAcoes() {
    static const std::vector<TDefinicaoAcao> tabela = {
        {"actEmpresa", "Cadastros", "Dados da Empresa", false},
        {"actMercadoria", "Cadastros", "Mercadorias", false},
        {"actPessoa", "Cadastros", "Pessoas", false},
        {"actCaixa", "Cadastros", "Caixa", true},
        {"actOperador", "Cadastros", "Operador", true},
        {"actTurno", "Cadastros", "Turno", true},
        {"actConfiguracaoCaixa", "Cadastros", "Configuração do Caixa", false},
        {"actUF", "Tabelas", "UF", false},
        {"actCidade", "Tabelas", "Cidade", false},
        {"actFormasPagamento", "Tabelas", "Formas de Pagamento", false},
        {"actIBPT", "Tabelas", "Tabela IBPT", true},
        {"actCFOP", "Tabelas", "CFOP", false},
        {"ctUnidade", "Tabelas", "Unidades", false},
        {"actNFeConsultaStatus", "NF-e", "Consultar Status do Serviço", true},
        {"actNFeConsultaEmitidas", "NF-e", "Consultar NFe Emitida", true},
        {"actNFeInutilizar", "NF-e", "Inutilização de Numeração", true},
        {"actSATConsultarStatusOperacional", "SAT", "Consulta Status Operacional", true},
        {"actSATExtrairLogs", "SAT", "Extrair Logs", true},
        {"actSATManutencao", "SAT", "Manutenção de CF-e", true},
        {"actPOSManutencao", "SAT", "Cadastro de POS", false},
        {"actAdquirenteManutencao", "SAT", "Cadastro de adquirentes", false},
        {"actVendaCadastro", "Vendas", "Vendas", true},
        {"actConsultarCaixaMovimento", "Caixa", "Consultar Movimento de Caixa", true},
    };
    return tabela;
}

const std::vector<TControlePrincipal::TMenu>& TControlePrincipal::Menus() {
    // A name listed here without a row in TabelaAcoes makes Acao raise when it is looked up; "-"
    // must be tested for before any lookup.
    static const std::vector<TMenu> menus = {
        {"mnuCadastros",
         "Cadastros",
         {"actEmpresa", "actMercadoria", "actPessoa", "actCaixa", "actOperador", "actTurno", "-",
          "actConfiguracaoCaixa"}},
        {"mnuTabelas",
         "Tabelas",
         {"actUF", "actCidade", "-", "actFormasPagamento", "-", "actIBPT", "actCFOP", "-", "ctUnidade"}},
        {"mnuNFe", "NF-e", {"actNFeConsultaStatus", "actNFeConsultaEmitidas", "-", "actNFeInutilizar"}},
        {"mnuSAT",
         "SAT",
         {"actSATConsultarStatusOperacional", "actSATExtrairLogs", "-", "actSATManutencao", "-",
          "actPOSManutencao", "actAdquirenteManutencao"}},
        {"mnuVendas", nullptr, {"actVendaCadastro"}},
        {"mnuCaixaDiario", "Caixa Diário", {"actConsultarCaixaMovimento"}},
    };
    return menus;
}

const std::vector<TControlePrincipal::TItemBarra>& TControlePrincipal::BarraFerramentas() {
    static const std::vector<TItemBarra> barra = {
        {"actConfiguracaoCaixa", true}, {"actEmpresa", false}, {"actPessoa", false},
        {"actMercadoria", false},       {"-", false},          {"actVendaCadastro", true},
    };
    return barra;
}

TControlePrincipal::TControlePrincipal(TConfigIni& config, IMensagens& mensagens)
    : config_(config), mensagens_(mensagens) {
    for (const auto& d : TabelaAcoes())
        acoes_.push_back(std::make_unique<TAcao>(d.Nome, d.Caption, d.Categoria));
    // The handlers keep this, so the object must stay at its address while they can run. These two
    // actions are not in acoes_, so locking the registers leaves the unlocking shortcut enabled.
    HabilitaBotoes.OnExecute = [this] { Habilitar(); };
    DesabilitaBotoes.OnExecute = [this] { Desabilitar(); };
}

TAcao& TControlePrincipal::Acao(std::string_view nome) const {
    for (const auto& a : acoes_)
        if (a->Nome == nome) return *a;
    throw std::out_of_range("Ação desconhecida: " + std::string(nome));
}

void TControlePrincipal::FormCreate(TTipoAplicativo tipo) {
    Desabilitar();
    // The two flags are set independently: a type that is neither tpaSAT nor tpaNFce hides both
    // menus.
    menuSAT_ = tipo == TTipoAplicativo::tpaSAT;
    menuNFe_ = tipo == TTipoAplicativo::tpaNFce;
}

void TControlePrincipal::FormShow() {
    // The callback is optional; calling an empty std::function would throw, so it is tested before
    // the call.
    if (IsExisteNFCePendenteEnvio && IsExisteNFCePendenteEnvio())
        mensagens_.MsgInformar("Notas Pendentes", "Existe notas off-line pendentes de envio, verifique!");
}

// Unlocking opens the company data and the terminal configuration with its
// secrets, so it takes the supervisor's password, checked against the hash
// line of config.ini; the program never stores the password itself.
void TControlePrincipal::Habilitar() {
    const std::string hash = config_.Caixa().SenhaSupervisor();
    // The hash line is checked before the prompt, so that the operator is not asked for a password
    // that could never match. An empty line and a malformed one show the same warning and differ
    // only in the log.
    if (!HashSenhaValido(hash)) {
        GravarLog(hash.empty() ? "Liberação dos cadastros recusada: senha do supervisor não configurada "
                                 "([CAIXA] SenhaSupervisor do config.ini)."
                               : "Liberação dos cadastros recusada: a linha [CAIXA] SenhaSupervisor do "
                                 "config.ini não é um hash de senha válido.");
        mensagens_.MsgAvisar("Supervisor",
                             "Senha do supervisor não configurada, os cadastros continuam bloqueados.");
        return;
    }
    // Without an installed prompt nobody can be asked, and the actions stay as they are.
    if (!PedirSenhaSupervisor) return;
    const std::optional<std::string> senha = PedirSenhaSupervisor();
    // No value means the operator gave up, which ends without a message. An empty text is still a
    // value and goes on to the hash check.
    if (!senha) return;
    if (!VerificarHashSenha(*senha, hash)) {
        GravarLog("Liberação dos cadastros recusada: senha do supervisor inválida.");
        mensagens_.MsgErro("Supervisor", "Senha do supervisor inválida!");
        return;
    }
    // Reached only after the hash check passes; every earlier return leaves the current state
    // untouched.
    for (const auto& a : acoes_) a->SetEnabled(true);
}

void TControlePrincipal::Desabilitar() {
    const auto& tabela = TabelaAcoes();
    // This sets both ways, not just off: row 0 (actEmpresa, false) is disabled while row 3
    // (actCaixa, true) is enabled. It relies on acoes_ having one entry per table row, in the same
    // order.
    for (size_t i = 0; i < tabela.size(); ++i) acoes_[i]->SetEnabled(tabela[i].LiberadaBloqueado);
}

}  // namespace pdv
