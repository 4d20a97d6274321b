/*
 * Keeps a list of notes and coins and splits an amount of change over it, taking as many as fit of
 * the largest value first. Setting the change rounds it to the cent and rebuilds the breakdown;
 * editing the note list does not, so SetTroco must run again after an edit. The split relies on
 * the descending order that insertion keeps.
 */
#include "printing/troco.h"

#include "platform/errors.h"
#include "platform/texto.h"

namespace pdv {

namespace {

Currency Centavos(const Currency& v) { return ArredondarNBR5891(v, 2); }

}  // namespace

std::string TTroco::DescricaoCompleta() const {
    return std::to_string(Quantidade) + " " + Tipo + " de " + Descricao;
}

TVIVaTroco::TVIVaTroco(TVIVaComponent* AOwner) : TVIVaComponent(AOwner) {
    struct Preset {
        const char* descricao;
        const char* valor;
    };
    static constexpr Preset kReal[] = {
        {"Cem Reais", "100"},     {"Cinquenta Reais", "50"},      {"Vinte Reais", "20"},
        {"Dez Reais", "10"},      {"Cinco Reais", "5"},           {"Dois Reais", "2"},
        {"Um Real", "1"},         {"Cinquenta Centavos", "0.50"}, {"Vinte e Cinco Centavos", "0.25"},
        {"Dez Centavos", "0.10"}, {"Cinco Centavos", "0.05"},     {"Um Centavo", "0.01"},
    };
    // The presets go through InserirDinheiro, so they meet the same checks and ordering as later
    // entries.
    for (const Preset& p : kReal) InserirDinheiro(p.descricao, Currency::FromString(p.valor));
}

void TVIVaTroco::SetTroco(const Currency& valor) {
    FTroco = Centavos(valor);
    CalcularTroco();
}

void TVIVaTroco::LimparDinheiro() { FDinheiroList.Clear(); }

void TVIVaTroco::InserirDinheiro(const std::string& Descricao, const Currency& Valor) {
    if (Trim(Descricao).empty() || Valor <= Currency())
        throw EVIVaException("Descrição vazia ou Valor inferior a Zero.");
    if (AchaDinheiroValor(Valor)) throw EVIVaException("Valor já adicionado");
    // Stops at the first smaller value, which keeps the list sorted: 0.20 goes between 0.25 and
    // 0.10.
    int pos = 0;
    while (pos < FDinheiroList.Count() && FDinheiroList[pos].Valor > Valor) ++pos;
    TDinheiro& d = FDinheiroList.Insert(pos);
    d.Descricao = TrimDireita(Descricao);
    d.Valor = Valor;
}

bool TVIVaTroco::RemoverDinheiro(const Currency& Valor) {
    for (int i = 0; i < FDinheiroList.Count(); ++i)
        if (FDinheiroList[i].Valor == Valor) {
            FDinheiroList.Delete(i);
            return true;
        }
    return false;
}

const TDinheiro* TVIVaTroco::AchaDinheiroDescricao(const std::string& Descricao) const {
    const std::string procurada = MaiusculasPt(TrimDireita(Descricao));
    for (const TDinheiro& d : FDinheiroList)
        if (MaiusculasPt(d.Descricao) == procurada) return &d;
    return nullptr;
}

const TDinheiro* TVIVaTroco::AchaDinheiroValor(const Currency& Valor) const {
    for (const TDinheiro& d : FDinheiroList)
        if (d.Valor == Valor) return &d;
    return nullptr;
}

// Exact fixed-point division: the whole count of a note in what remains,
// with no quotient falling a hair short of a whole number.
void TVIVaTroco::CalcularTroco() {
    // Cleared before the test, so a change of zero or less leaves an empty breakdown, not the
    // previous one.
    FTrocoList.Clear();
    if (FTroco <= Currency()) return;
    Currency restante = FTroco;
    // With the presets, 37.40 becomes one each of 20, 10, 5, 2, 0.25, 0.10 and 0.05. A remainder
    // smaller than every listed value gets no line.
    for (const TDinheiro& d : FDinheiroList) {
        if (d.Valor > restante) continue;
        const std::int64_t quantidade = restante.Raw() / d.Valor.Raw();
        if (quantidade == 0) continue;
        TTroco& t = FTrocoList.Add();
        t.Descricao = d.Descricao;
        t.Tipo = d.Valor <= Currency(1) ? StrMoeda : StrCedula;
        if (quantidade > 1) t.Tipo += "s";
        t.Valor = d.Valor;
        t.Quantidade = quantidade;
        restante = Centavos(restante - Currency(quantidade) * d.Valor);
    }
}

}  // namespace pdv
