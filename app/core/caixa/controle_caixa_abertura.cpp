/*
 * Offers the choices for opening a cash register, checks them and carries out the opening.
 * Confirmar tests the fields, Fechar copies them into the shared record CaixaMovAtual(), and Abrir
 * works from that record alone, so Fechar has to run before it.
 */
#include "app/core/caixa/controle_caixa_abertura.h"

#include "app/core/caixa/ss_record.h"
#include "app/core/dados/datamodule_conexao.h"
#include "platform/relogio.h"

namespace pdv {

namespace {

constexpr const char* kFundoDeCaixa = "Fundo de Caixa";

}  // namespace

TControleCaixaAbertura::TControleCaixaAbertura(IMensagens& mensagens, TConfigIni& config)
    : mensagens_(mensagens) {
    const int caixa = config.Caixa().NumeroCaixa();
    cdsCaixa.SetProvider(dtmConnection->dspCaixa);
    cdsCaixa.Open();
    // Copied before the filter goes on, because afterwards the dataset yields only the configured
    // register. Caixas() falls back on this full list when the filter leaves nothing.
    todosCaixas_ = OpcoesDe(cdsCaixa, "ID_CAIXA", "NOME");
    cdsCaixa.OnFilterRecord = [caixa](TDataSet& ds) {
        return ds.FieldByName("ID_CAIXA").AsInteger() == caixa;
    };
    cdsCaixa.SetFiltered(true);
    cdsOperador.SetProvider(dtmConnection->dspOperador);
    cdsOperador.Open();
    cdsTurno.SetProvider(dtmConnection->dspTurno);
    cdsTurno.Open();
    // Without a matching register IdCaixa stays 0, which Confirmar refuses until one is chosen.
    if (!cdsCaixa.IsEmpty()) IdCaixa = cdsCaixa.FieldByName("ID_CAIXA").AsInteger();
    DataAbertura = Hoje();
}

std::vector<TOpcao> TControleCaixaAbertura::Caixas() const {
    return CaixaEditavel() ? todosCaixas_ : OpcoesDe(cdsCaixa, "ID_CAIXA", "NOME");
}

std::vector<TOpcao> TControleCaixaAbertura::Operadores() const {
    return OpcoesDe(cdsOperador, "ID_OPERADOR", "NOME");
}

std::vector<TOpcao> TControleCaixaAbertura::Turnos() const { return OpcoesDe(cdsTurno, "ID_TURNO", "NOME"); }

bool TControleCaixaAbertura::Confirmar() {
    auto recusar = [this](TCampo campo, const char* texto) {
        mensagens_.MsgInformar("Obrigatório", texto);
        if (Focar) Focar(campo);
        return false;
    };
    if (IdCaixa <= 0) return recusar(TCampo::Caixa, "Favor informar o código do Caixa!");
    if (IdOperador <= 0) return recusar(TCampo::Operador, "Favor informar o código do Operador!");
    if (IdTurno <= 0) return recusar(TCampo::Turno, "Favor informar o código do Turno!");
    // The time of day is dropped first, so any hour of today passes.
    if (DateOf(DataAbertura) > Hoje())
        return recusar(TCampo::DataAbertura, "Data de abertura deve ser menor ou igual a data do dia!");
    return true;
}

void TControleCaixaAbertura::Fechar() const {
    TCaixaMovRecord& caixa = CaixaMovAtual();
    caixa.Id_Caixa = IdCaixa;
    caixa.Id_Operador = IdOperador;
    caixa.Id_Turno = IdTurno;
    caixa.Data_Abertura = DateOf(DataAbertura);
    caixa.Vl_FundoCaixa = FundoCaixa;
}

bool TControleCaixaAbertura::Abrir() {
    TCaixaMovRecord& caixa = CaixaMovAtual();
    caixa.GetCaixaMovById(caixa.Id_Caixa, caixa.Id_Operador, caixa.Id_Turno, caixa.Data_Abertura);
    if (!caixa.IsCaixaAberto) {
        caixa.AbreNovoCaixa();
    } else if (caixa.Situacao == "F") {
        // GetCaixaMovById marks a found row as open whatever its situation, so a closed one is
        // recognised by Situacao. The flag is taken back before raising, or the sale screen would
        // go on selling on a closed opening.
        caixa.IsCaixaAberto = false;
        throw ECaixaMovRecord("Já exite um caixa fechado com essas informações!");
    }
    if (caixa.Vl_FundoCaixa > Currency()) {
        TSSRecord ss;
        // The supply needs the id of the opening, which is known only now, from the row found or
        // from the one just inserted.
        ss.GerarSuprimentoSangria(caixa.Id_Caixa_Movimento, "+", caixa.Vl_FundoCaixa, kFundoDeCaixa);
        ss.ImprimirSuprimento(caixa.Vl_FundoCaixa, kFundoDeCaixa);
    }
    return true;
}

}  // namespace pdv
