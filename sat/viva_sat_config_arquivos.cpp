/*
 * Keeps the folder settings of the saved XML files and builds the folder for one file. CalcPath
 * starts from a base folder and appends the levels in a fixed order: CNPJ, model, year, month,
 * day. The owner's event then gets the result and may change it before the final separator is
 * added.
 */
#include "sat/viva_sat_config_arquivos.h"

#include "platform/arquivos.h"
#include "platform/relogio.h"
#include "platform/texto.h"
#include "sat/viva_sat_config.h"

namespace pdv {

namespace {

// " /xml/vendas// " becomes "/xml/vendas". A lone "/" becomes empty, so the next read of that
// folder gives the default.
std::string PastaSemSeparadorFinal(const std::string& valor) {
    std::string p = Trim(valor);
    while (!p.empty() && (p.back() == '/' || p.back() == '\\')) p.pop_back();
    return p;
}

// Takes the field by reference and stores the default in it, so a read can change the object. The
// name is joined to PathApp() with no separator added.
std::string PastaOuPadrao(std::string& pasta, const char* padrao) {
    if (pasta.empty()) pasta = PathApp() + padrao;
    return pasta;
}

// An empty folder stays empty: the level alone is then the folder.
void AdicionarNivel(std::string& pasta, const std::string& nivel) {
    if (!pasta.empty() && pasta.back() != '/') pasta += '/';
    pasta += nivel;
}

}  // namespace

TVIVaSATConfigArquivos::TVIVaSATConfigArquivos(TVIVaComponent* AOwner)
    : TVIVaComponent(AOwner), FDono(ExigirDonoSAT(AOwner, "Dono de TVIVaSATConfig deve ser TVIVaSAT")) {
    Clear();
}

void TVIVaSATConfigArquivos::Clear() {
    FPastaCFeVenda.clear();
    FPastaCFeCancelamento.clear();
    SalvarCFe = false;
    SalvarCFeCanc = false;
    SalvarEnvio = false;
    SepararPorCNPJ = false;
    SepararPorModelo = false;
    FSepararPorMes = false;
    FSepararPorDia = false;
    PrefixoArqCFe = "AD";
    PrefixoArqCFeCanc = "ADC";
}

// Together with SetSepararPorDia this keeps one rule: day on implies month on. CalcPath relies on
// it, since it adds the day only inside the month branch.
void TVIVaSATConfigArquivos::SetSepararPorMes(bool valor) {
    FSepararPorMes = valor;
    if (!valor) FSepararPorDia = false;
}

void TVIVaSATConfigArquivos::SetSepararPorDia(bool valor) {
    FSepararPorDia = valor;
    if (valor) FSepararPorMes = true;
}

std::string TVIVaSATConfigArquivos::PastaCFeVenda() { return PastaOuPadrao(FPastaCFeVenda, "Vendas"); }
std::string TVIVaSATConfigArquivos::PastaCFeCancelamento() {
    return PastaOuPadrao(FPastaCFeCancelamento, "Cancelamentos");
}
std::string TVIVaSATConfigArquivos::PastaEnvio() { return PastaOuPadrao(FPastaEnvio, "Enviado"); }

void TVIVaSATConfigArquivos::SetPastaCFeVenda(const std::string& valor) {
    FPastaCFeVenda = PastaSemSeparadorFinal(valor);
}
void TVIVaSATConfigArquivos::SetPastaCFeCancelamento(const std::string& valor) {
    FPastaCFeCancelamento = PastaSemSeparadorFinal(valor);
}
void TVIVaSATConfigArquivos::SetPastaEnvio(const std::string& valor) {
    FPastaEnvio = PastaSemSeparadorFinal(valor);
}

std::string TVIVaSATConfigArquivos::CalcPath(const std::string& APath, const std::string& CNPJ,
                                             TDateTime Data) {
    std::string pasta = APath.empty() ? PastaCFeVenda() : APath;
    std::string cnpj = CNPJ;

    if (SepararPorCNPJ) {
        cnpj = ExtrairDigitos(cnpj);
        // A CNPJ without digits falls back to the issuer's; when that has none either, the level
        // is left out.
        if (cnpj.empty()) cnpj = ExtrairDigitos(FDono.Config().emit_CNPJ);
        if (!cnpj.empty()) AdicionarNivel(pasta, cnpj);
    }

    if (SepararPorModelo) AdicionarNivel(pasta, FDono.GetNomeModeloCFe());

    if (SepararPorAno || FSepararPorMes || FSepararPorDia) {
        if (Data.Vazio()) Data = Agora();
        const std::string ano = FormatDateTime("yyyy", Data);
        const std::string mes = FormatDateTime("mm", Data);
        if (SepararPorAno) AdicionarNivel(pasta, ano);
        if (FSepararPorMes) {
            // For 15 March 2024 with month and day on, the levels are "2024/03/15" with the year
            // rule and "202403/15" without it, so months of different years never share a folder.
            AdicionarNivel(pasta, SepararPorAno ? mes : ano + mes);
            if (FSepararPorDia) AdicionarNivel(pasta, FormatDateTime("dd", Data));
        }
    }

    // The handler edits pasta in place. It sees cnpj reduced to digits only when SepararPorCNPJ is
    // on, and an empty Data replaced by the current time only when a date rule is on.
    if (const auto& evento = FDono.EventoCalcPath()) evento(pasta, cnpj, Data);

    pasta = Trim(pasta);
    // Runs after the event, so a handler need not end its folder with "/". An empty result stays
    // empty rather than becoming the root.
    if (!pasta.empty() && pasta.back() != '/') pasta += '/';
    return pasta;
}

}  // namespace pdv
