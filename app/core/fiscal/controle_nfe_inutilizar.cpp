/*
 * Voids a range of unused invoice numbers. The operator confirms first, then the typed texts are
 * parsed and range-checked, the range goes to the authority through the shared fiscal component,
 * and the registered answer is stored before the list of past voidings is read again. A failed
 * check leaves Confirmar as an exception, while whatever is raised from the sending onwards
 * becomes an error box and a false result. The list dataset opens in the constructor and closes in
 * the destructor.
 */
#include "app/core/fiscal/controle_nfe_inutilizar.h"

#include <stdexcept>

#include "app/core/fiscal/controle_nfe_eventos.h"
#include "app/core/fiscal/hora_local.h"
#include "nfe_services/web_services.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// The one status taken as a registered voiding; with any other nothing is stored.
constexpr int kInutilizado = 102;

// A field's number, or 0 when it holds none (a check refuses it then).
long long Numero(const std::string& texto) {
    // Ten digits at most keep stoll in range and the digit test excludes signs, so " 007 " gives 7
    // while "-5" gives 0. The caller's lower bounds start at 1, which turns that 0 into a refusal.
    const std::string t = Trim(texto);
    if (t.empty() || t.size() > 10 || !ContemSoDigitos(t)) return 0;
    return std::stoll(t);
}

}  // namespace

const char* const TControleNfeInutilizar::kTexto =
    "A inutilização de número de NF-e tem a finalidade de permitir que o emissor comunique à SEFAZ, até o "
    "décimo "
    "dia do mês subsequente, os números de NF-e que não serão utilizados em razão de ter ocorrido uma quebra "
    "de "
    "sequência da numeração da NF-e. A inutilização de número só é possível caso a numeração ainda não tenha "
    "sido "
    "utilizada em nenhuma NF-e (autorizada, cancelada ou denegada).";

TControleNfeInutilizar::TControleNfeInutilizar(TdtmNotaEletronica& nota, TConexao& conexao,
                                               TDataSetProvider& inutilizacoes, IMensagens& mensagens)
    : nota_(nota), conexao_(conexao), mensagens_(mensagens) {
    TAjustesCampos& a = cdsInutilizacao.Ajustes;
    const struct {
        const char *campo, *rotulo, *formato;
    } colunas[] = {
        {"DTHR_CADASTRO", "Data/Hora", "dd/mm/yyyy hh:nn"},
        {"ANO", "Ano", "0000"},
        {"NUM_INICIAL", "Número Inicial", "000000000"},
        {"NUM_FINAL", "Número Final", "000000000"},
        {"SERIE", "Série", "000"},
        {"JUSTIFICATIVA", "Justificativa", nullptr},
        {"PROTOCOLO", "Protocolo", nullptr},
    };
    // A null format leaves the column's display format untouched.
    for (const auto& c : colunas) {
        a.Campo(c.campo).DisplayLabel = c.rotulo;
        if (c.formato) a.Campo(c.campo).DisplayFormat = c.formato;
    }
    cdsInutilizacao.SetProvider(inutilizacoes);
    cdsInutilizacao.Open();
}

TControleNfeInutilizar::~TControleNfeInutilizar() {
    if (cdsInutilizacao.Active()) cdsInutilizacao.Close();
}

bool TControleNfeInutilizar::Confirmar() {
    if (!mensagens_.MsgConfirmar("Inutilização",
                                 "Deseja realmente inutilizar a numeração de nota fiscal informada?",
                                 TBotaoPadrao::Segundo))
        return false;
    if (MostrarInutilizacao) MostrarInutilizacao();
    // Focuses the field before raising, because the throw ends Confirmar and the later checks do
    // not run.
    auto falhar = [this](TCampo campo, const char* texto) {
        if (Focar) Focar(campo);
        throw std::runtime_error(texto);
    };
    // Kept as long long until the bounds are checked: ten digits such as 9999999999 would not fit
    // the int casts below.
    const long long ano = Numero(Ano), inicial = Numero(NumInicial), final = Numero(NumFinal),
                    serie = Numero(Serie);
    if (ano < 1 || ano > 9998) falhar(TCampo::Ano, "Ano informado inválido!");
    if (inicial < 1 || inicial > 999999998) falhar(TCampo::NumInicial, "Número Inicial informado inválido!");
    if (final < 1 || final > 999999998) falhar(TCampo::NumFinal, "Número Final informado inválido!");
    if (serie < 1 || serie > 998) falhar(TCampo::Serie, "Série informada inválido!");
    // Measured on the trimmed text, the same form Inutilizar sends and stores, so padding with
    // spaces does not help to reach 15.
    if (TamanhoTexto(Trim(Justificativa)) < 15)
        falhar(TCampo::Justificativa, "Digite ao menos 15 caracteres para a justificativa!");
    // The try also covers storing, which is how the message with the protocol of an unsaved
    // voiding reaches the operator.
    try {
        Inutilizar(static_cast<int>(ano), static_cast<int>(inicial), static_cast<int>(final),
                   static_cast<int>(serie));
    } catch (const std::exception& e) {
        mensagens_.MsgErro(
            "Erro", std::string("Ocorreu o seguinte erro ao tentar inutilizar a númeração informada:\r\n") +
                        e.what());
        return false;
    }
    return true;
}

void TControleNfeInutilizar::Inutilizar(int ano, int inicial, int final, int serie) {
    nota_.ConfigurarNFe();
    TVIVaNFe& nfe = nota_.VIVaNFe1;
    const std::string cnpj = CNPJEmpresa(conexao_);
    const std::string justificativa = Trim(Justificativa);
    // The terminal's model (NFC-e), as the component's own voiding passes it.
    const TNFeInutilizacao& r = nfe.WebServices().Inutilizacao();
    // Holds r by reference, so the code and reason are those present when it is called, after the
    // send.
    auto recusa = [&r] {
        return std::runtime_error("Código:" + std::to_string(r.cStat()) + "\r\nMotivo: " + r.xMotivo());
    };
    try {
        // The series comes before the range here but after it in GravarInutilizacao; all are ints,
        // so a swap would still compile.
        nfe.Inutilizar(cnpj, justificativa, ano, serie, inicial, final);
    } catch (const std::exception&) {
        // A refusal raises with the client's text; the answer's code is the operator's.
        if (r.cStat() != 0 && r.cStat() != kInutilizado) throw recusa();
        // With code 0 or 102 the answer explains no refusal, so the client's own exception goes on
        // unchanged.
        throw;
    }
    if (r.cStat() != kInutilizado) throw recusa();
    if (!nota_.GravarInutilizacao(ano, inicial, final, serie, justificativa, r.Protocolo,
                                  HoraLocal(r.dhRecbto(), r.dhRecbtoOffsetMinutos()), r.XML_ProcInutNFe()))
        throw std::runtime_error("A numeração foi inutilizada na SEFAZ (protocolo " + r.Protocolo +
                                 "), mas não foi gravada no banco de dados.");
    mensagens_.MsgInformar("Sucesso", "Inutilização da numeração efetuada com sucesso.");
    cdsInutilizacao.Refresh();
}

}  // namespace pdv
