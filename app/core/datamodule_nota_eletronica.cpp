/*
 * Keeps the module's global pointer and sends management texts to a printer. The terminal's
 * configuration row is read on each call, so a changed printer takes effect at the next printing.
 */
#include "app/core/datamodule_nota_eletronica.h"

#include <stdexcept>

#include "app/core/imprimir_spooler.h"
#include "app/core/query.h"
#include "platform/texto.h"

namespace pdv {

TdtmNotaEletronica* dtmNotaEletronica = nullptr;

TdtmNotaEletronica::TdtmNotaEletronica(TConexao& conexao, TConfigIni& config)
    : FConexao(conexao), FConfig(config), FNumeracao(conexao, config) {
    dtmNotaEletronica = this;
}

TdtmNotaEletronica::~TdtmNotaEletronica() {
    // Leaves the pointer alone when a newer instance holds it.
    if (dtmNotaEletronica == this) dtmNotaEletronica = nullptr;
}

void TdtmNotaEletronica::ImprimirGerencial(const std::vector<std::string>& ATexto) {
    std::string impressora;
    {
        // The inner block destroys the query before printing starts. With no row for this terminal
        // the name stays empty and the spooler is used.
        TQuery q(FConexao);
        q.SetSQL("select IMPRESSORA from TB_CONFIGURACAO where NUMERO_CAIXA = :numero_caixa");
        q.ParamByName("numero_caixa") = FConfig.Caixa().NumeroCaixa();
        q.Open();
        if (!q.IsEmpty()) impressora = q.FieldByName("IMPRESSORA").AsString();
    }
    if (impressora == "ESCPOS (COMUNICAÇÃO DIRETA)") {
        // Calling an empty std::function would raise bad_function_call, which says nothing of the
        // printer.
        if (!ImprimirGerencialPosPrinter)
            throw std::runtime_error("A impressora ESC/POS do terminal ainda não foi configurada!");
        ImprimirGerencialPosPrinter(JuntarTexto(ATexto, "\r\n"));
    } else {
        ImprimirSpooler(ATexto, "");
    }
}

}  // namespace pdv
