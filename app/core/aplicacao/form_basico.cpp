/*
 * Converts loosely typed dataset values for the forms, checks required fields before a post and
 * rewords database errors. The conversions fall back to a neutral value (zero, gpNenhum) where the
 * input cannot be read, whereas the field check and the two error handlers report by raising
 * EDatabaseError. The handlers share one helper that keeps the error number, which
 * ErroChaveDuplicada later relies on to recognise a duplicate key.
 */
#include "app/core/aplicacao/form_basico.h"

#include <cctype>

#include "app/core/aplicacao/mensagens.h"
#include "app/core/dados/erro_banco.h"
#include "fiscal_core/pcn_leitor.h"
#include "platform/enumerado.h"
#include "platform/errors.h"
#include "platform/formatar_numero.h"
#include "platform/texto.h"

namespace pdv {

namespace {

// Optional sign, digits, optionally "," and more digits: the only texts
// ToCurr reads.
bool DecimalSemMilhar(std::string_view s) {
    // Digits on both sides of the comma are counted together, so "5," and ",5" pass while "-" and
    // "," fail. "1.234,56" stops at the point, before the end of the text, and is refused.
    size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t digitos = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digitos;
    if (i < s.size() && s[i] == ',') {
        ++i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digitos;
    }
    return digitos > 0 && i == s.size();
}

// -1, 0 or 1 by the sign of a numeric value; null counts as 0.
int Sinal(const TValor& v) {
    return std::visit(
        [](const auto& x) -> int {
            using T = std::decay_t<decltype(x)>;
            // The difference of the two comparisons gives the sign without a branch: 7 gives 1 - 0
            // = 1, -7 gives 0 - 1 = -1, zero gives 0.
            if constexpr (std::is_same_v<T, int64_t> || std::is_same_v<T, double>)
                return (x > 0) - (x < 0);
            else if constexpr (std::is_same_v<T, Currency> || std::is_same_v<T, TDecimal10>)
                return (x.Raw() > 0) - (x.Raw() < 0);
            else
                return 0;
        },
        v.Dado());
}

[[noreturn]] void ErroGravacao(std::string_view formato, TDataSet& ds, const EDatabaseError& erro) {
    // The number and SQL state are passed on with the new text; without them a caller could no
    // longer tell a duplicate key from another failure.
    throw EDatabaseError(IMensagens::FormatarMensagem(formato, {ds.Name, erro.what()}), erro.ErrorCode(),
                         erro.SQLState());
}

}  // namespace

Currency ToCurr(const TValor& valor) {
    try {
        return std::visit(
            [](const auto& v) -> Currency {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, int64_t>)
                    return Currency(v);
                else if constexpr (std::is_same_v<T, double>)
                    return Currency::FromDouble(v);
                else if constexpr (std::is_same_v<T, Currency>)
                    return v;
                else if constexpr (std::is_same_v<T, TDecimal10>)
                    return Currency(v);
                else if constexpr (std::is_same_v<T, std::string>) {
                    const std::string t = Trim(v);
                    // The form is tested first, so a text with a thousands separator becomes 0
                    // instead of being passed to FromString.
                    return DecimalSemMilhar(t) ? Currency::FromString(t) : Currency();
                } else
                    return Currency();
            },
            valor.Dado());
    } catch (const std::exception&) {
        return Currency();  // past the type's range
    }
}

int ToInt(const TValor& valor) {
    if (valor.Is<int64_t>()) {
        const int64_t v = std::get<int64_t>(valor.Dado());
        // A value outside 32 bits becomes 0 rather than a truncated number: 4294967297 would
        // otherwise be cut down to 1.
        return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int>(v);
    }
    if (valor.IsNull()) return 0;
    return static_cast<int>(TextoParaInteiro(valor.AsString()).value_or(0));
}

std::string BoolToSQL(bool valor) { return valor ? "'S'" : "'N'"; }

TVIVaTEFDTipo StrToModeloTEF(std::string_view texto) {
    const std::string nome = Trim(texto);
    if (nome.empty()) return TVIVaTEFDTipo::gpNenhum;
    return ElementoPorNome<TVIVaTEFDTipo>(nome).value_or(TVIVaTEFDTipo::gpNenhum);
}

std::string GetErroMFe(const std::string& texto) {
    // The search respects letter case and needs both words; otherwise the text is returned
    // unchanged.
    if (texto.find("Erro") == std::string::npos || texto.find("Valor") == std::string::npos) return texto;
    TLeitor leitor;
    leitor.Arquivo = texto;
    leitor.Grupo = texto;
    try {
        return leitor.rCampo(TpcnTipoCampo::tcStr, "Valor").ComoTexto();
    } catch (const std::exception&) {
        return {};
    }
}

void VerificarCamposObrigatorios(TDataSet& dataSet, const std::function<void(TField&)>& focar) {
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        TField& f = dataSet.Fields(i);
        if (!f.Required) continue;
        const TValor v = f.Value();
        const char* regra = nullptr;
        // Tag selects the rule for numeric fields. A value of 0 passes with Tag 1 and Tag 2 but
        // fails with Tag 0. A null fails with Tag 1, passes with Tag 2 because Sinal gives 0 for
        // it, and fails with the other tags for the same reason.
        if (CampoNumerico(f.DataType)) {
            if (f.Tag == 1) {
                if (v.IsNull()) regra = "O preenchimento do campo \"%s\" é obrigatório!";
            } else if (f.Tag == 2) {
                if (Sinal(v) < 0)
                    regra = "O campo \"%s\" deve ser preenchido com um valor maior ou igual a 0 (zero)!";
            } else if (Sinal(v) <= 0) {
                regra = "O campo \"%s\" deve ser preenchido com um valor maior que 0 (zero)!";
            }
        } else if (v.IsNull()) {
            regra = "O preenchimento do campo \"%s\" é obrigatório!";
        }
        if (regra) {
            // The focus moves before the throw, since nothing after it would run; an exception
            // from focar itself would replace the rule's message.
            if (focar) focar(f);
            throw EDatabaseError(IMensagens::FormatarMensagem(regra, {f.DisplayName()}));
        }
    }
}

void TratarPostError(TDataSet& dataSet, const EDatabaseError& erro) {
    ErroGravacao("Ocorreram erro ao gravar os dados no Banco de Dados:\r\nTabela: %s\r\nErro: %s", dataSet,
                 erro);
}

void TratarReconciliarErros(TDataSet& dataSet, const EDatabaseError& erro) {
    ErroGravacao("Ocorreram erro ao conciliar os dados:\r\nTabela: %s\r\nErro: %s", dataSet, erro);
}

bool ErroChaveDuplicada(const std::exception& erro) {
    // 1062 is MySQL's number for a duplicate entry. Other exceptions, and database errors with
    // another number, are judged by their text, folded to upper case so that "Key violation"
    // matches too.
    if (const auto* db = dynamic_cast<const EDatabaseError*>(&erro); db && db->ErrorCode() == 1062)
        return true;
    return MaiusculasAscii(erro.what()).find("KEY VIOLATION") != std::string::npos;
}

std::vector<TOpcao> OpcoesDe(const TDataSet& lista, std::string_view campoId, std::string_view campoNome) {
    std::vector<TOpcao> r;
    // Both fields are looked up once, before the loop, and the rows are then read by index; an
    // empty list gives an empty vector.
    const TField& id = lista.FieldByName(campoId);
    const TField& nome = lista.FieldByName(campoNome);
    for (int i = 0; i < lista.RecordCount(); ++i)
        r.push_back({lista.ValorNaLinha(i, id).AsInteger(), Trim(lista.ValorNaLinha(i, nome).AsString())});
    return r;
}

}  // namespace pdv
