/*
 * Runs two background stock jobs: one rebuilds the reserved and forecast quantities of saldos from
 * open orders, the other replays a material's movements from a date on to recompute balance and
 * average cost. The Iniciar functions start a detached thread that borrows a pooled connection and
 * calls the matching Executar function, which does the work on whatever connection it is given.
 * Database work goes through ExecutarComRetentativas, so its steps must bear being run again from
 * the start. Failures end in the log or in AnaliseThreads, not in the caller. A process-wide flag
 * silences the warnings to the user during shutdown.
 */
#include "app/core/venda/trabalhos_estoque.h"

#include <pthread.h>

#include <atomic>
#include <exception>
#include <thread>

#include "app/core/dados/sql_parametros.h"
#include "platform/fixed.h"
#include "platform/log.h"
#include "platform/relogio.h"

namespace pdv {

namespace {

// Written by the thread that shuts the program down and read by job threads, hence atomic. It
// affects the warnings; a job already running does not stop because of it.
std::atomic<bool> gEncerrando{false};

// Linux accepts thread names of at most 15 characters and refuses longer ones, leaving the old
// name; the two names used here have 12 and 13.
void NomearThread(const char* nome) { pthread_setname_np(pthread_self(), nome); }

TParams Parametros(std::initializer_list<std::pair<const char*, TValor>> valores) {
    TParams p;
    for (const auto& [nome, valor] : valores) p.CreateParam(nome) = valor;
    return p;
}

TParam& Data(TParams& p, const char* nome, TDateTime valor) {
    return p.CreateParam(nome, TFieldType::ftDate) = valor;
}

// --- reservations ---------------------------------------------------------

// Groups per branch, location and product; a column not grouped takes MIN().
const char* const kReservas[] = {
    "delete from acerta_ped_reservado where `user` = :CHAVE",
    "delete from acerta_ped_reservado_aux where `user` = :CHAVE",
    // customer orders
    "insert into acerta_ped_reservado_aux (`user`, filial, local, tipo, codigo, Sistema, reserva, previsao) "
    "select :CHAVE, mm.filial, mm.local, min(mm.tipo), mm.codigo, min(mm.Sistema), sum(mm.qtde), 0 "
    "from movimmater mm join movim m on m.xref = mm.xref "
    "where m.tipomov = :TM_PEDIDO and m.ID_Situacao in (:SIT4, :SIT5, :SIT8) and mm.ped_Aprovado = :SIM "
    "and mm.status = :NORMAL and mm.TipoExpedicao in (:EXP_A, :EXP_C, :EXP_I) "
    "group by mm.filial, mm.local, mm.codigo having sum(mm.qtde) > 0",
    // production-order exits
    "insert into acerta_ped_reservado_aux (`user`, filial, local, tipo, codigo, Sistema, reserva, previsao) "
    "select :CHAVE, mm.filial, mm.local, min(mm.tipo), mm.codigo, :SIS_X, sum(mm.qtde), 0 "
    "from movimmater mm join movim m on m.xref = mm.xref "
    "where m.tipomov = :TM_PRODUCAO and mm.tipo = :SAIDA and m.OFStatus = :EM_FABRICACAO "
    "group by mm.filial, mm.local, mm.codigo having sum(mm.qtde) > 0",
    // service orders: every group
    "insert into acerta_ped_reservado_aux (`user`, filial, local, tipo, codigo, Sistema, reserva, previsao) "
    "select :CHAVE, o.OS_Filial, i.OSI_Local, :SAIDA, i.OSI_Codigo, :SIS_O, sum(i.OSI_Qtde), 0 "
    "from movimositens i join movimos o on i.OSI_ID = o.OS_ID "
    "where o.OS_Situacao in (:OS_T, :OS_A) and o.OS_Orcamento = :NAO and i.OSI_TipoMater = :MATERIAL "
    "group by o.OS_Filial, i.OSI_Local, i.OSI_Codigo",
    // purchase orders
    "insert into acerta_ped_reservado_aux (`user`, filial, local, tipo, codigo, Sistema, reserva, previsao) "
    "select :CHAVE, mm.filial, mm.local, min(mm.tipo), mm.codigo, :SIS_C, 0, sum(mm.qtde) "
    "from movimmater mm join movim m on m.xref = mm.xref "
    "where m.tipomov = :TM_COMPRA and mm.tipo = :ENTRADA and m.status = :NORMAL and m.pedfaturado = :NAO "
    "and m.ped_Aprovado = :SIM and mm.TipoExpedicao not in (:EXP_A, :EXP_C, :EXP_I) "
    "and mm.ped_Aprovado = :NAO and m.ID_Situacao in (:SIT43, :SIT44) "
    "group by mm.filial, mm.local, mm.codigo having sum(mm.qtde) > 0",
    // production-order entries
    "insert into acerta_ped_reservado_aux (`user`, filial, local, tipo, codigo, Sistema, reserva, previsao) "
    "select :CHAVE, mm.filial, mm.local, min(mm.tipo), mm.codigo, :SIS_F, 0, sum(mm.qtde) "
    "from movimmater mm join movim m on m.xref = mm.xref "
    "where m.tipomov = :TM_PRODUCAO and mm.tipo = :ENTRADA and mm.status = :NORMAL "
    "and m.OFStatus = :EM_FABRICACAO "
    "group by mm.filial, mm.local, mm.codigo having sum(mm.qtde) > 0",
    "insert into acerta_ped_reservado (`user`, filial, local, tipo, codigo, reserva, previsao) "
    "select `user`, filial, local, min(tipo), codigo, sum(reserva), sum(previsao) "
    "from acerta_ped_reservado_aux where `user` = :CHAVE "
    "group by filial, local, codigo order by filial, local, codigo",
    "update saldos set Saldo_Reservado = 0, saldo_previsto = 0",
    "update saldos s join acerta_ped_reservado a on a.filial = s.Filial and a.local = s.Local "
    "and a.codigo = s.Codigo and a.`user` = :CHAVE "
    "set s.Saldo_Reservado = a.reserva, s.saldo_previsto = a.previsao",
    "delete from acerta_ped_reservado where `user` = :CHAVE",
    "delete from acerta_ped_reservado_aux where `user` = :CHAVE",
};

// Only the parameters a statement names are bound.
TParams ParametrosDe(std::string_view sql, const TParams& todos) {
    TParams p;
    for (const std::string& nome : ReescreverParametros(sql).Nomes)
        if (const TParam* t = todos.FindParam(nome)) p.CreateParam(t->Name, t->DataType) = t->Value;
    return p;
}

// --- costs ----------------------------------------------------------------

using detail::Int128;

// The six-decimal form of both sides of every comparison and of every value written.
TDecimal10 Seis(const TDecimal10& v) { return ArredondarMeioAfastado(v, 6); }
// Comparing these texts makes values equal when they agree after rounding to six decimals:
// 1.23456749 and 1.2345671 both give 1.234567. Without it, a line would be rewritten for digits
// that are not stored.
std::string TextoSeis(const TDecimal10& v) { return Seis(v).ToString(6); }
// Used for balances, which are written with two decimals: 2.345 becomes 2.35 and -2.345 becomes
// -2.35.
TDecimal10 R(const TDecimal10& v) { return ArredondarMeioAfastado(v, 2); }

// (a + b) / d at ten decimals, half away from zero; a and b raw at twenty decimals.
TDecimal10 Quociente(Int128 a20, Int128 b20, const TDecimal10& d) {
    // The divisor must not be zero; RealinharUm calls this with a positive new balance. Dividing
    // twenty decimals by the ten of `d` leaves ten: 90 over 30 is 9e21 / 3e11 = 3e10, which reads
    // as 3.
    Int128 soma;
    if (__builtin_add_overflow(a20, b20, &soma)) detail::Estouro();
    return TDecimal10::FromRaw128(
        detail::DividirEscalar(soma, d.Raw(), 0, TModoArredondamento::MeioAfastado));
}
// Multiplying two raw values of ten decimals gives one of twenty with nothing rounded, so the
// weighted average is rounded once, at the division. An overflow is caught instead of wrapping
// around.
Int128 Produto20(const TDecimal10& a, const TDecimal10& b) {
    Int128 r;
    if (__builtin_mul_overflow(a.Raw(), b.Raw(), &r)) detail::Estouro();
    return r;
}

const char* const kUltimaDataAnterior =
    "select max(data) from movimmater where codigo = :MAT and filial = :FIL and local = :LOC "
    "and ItemSaida = :MATERIAL and Movimenta_Estoque = :TRUE and status = :NORMAL and data < :DATA";
// The highest item of the day is the last line in the order kLinhas uses, so its balance and cost
// are those with which that day ended.
const char* const kUltimaLinhaDaData =
    "select Saldo, Custo from movimmater where codigo = :MAT and filial = :FIL and local = :LOC "
    "and ItemSaida = :MATERIAL and Movimenta_Estoque = :TRUE and status = :NORMAL "
    "and ControlaEstoque = :SIM and data = :DATA order by data desc, item desc limit 1";
const char* const kSaldoImplantacao =
    "select Saldo_Implantacao, Custo from saldos where Filial = :FIL and Local = :LOC and Codigo = :MAT";
// RealinharUm reads these columns by position. The left join keeps lines without a movim row, and
// the order by date and item is the order in which balances build on each other; changing it
// changes the computed costs.
const char* const kLinhas =
    "select mm.data, mm.tipo, mm.xref, mm.item, mm.qtde, mm.PrecoCusto, mm.CustoMedio, "
    "mm.CustoMedioAnterior, mm.sistema, mm.unitario, mm.Custo, mm.Saldo, mm.Custoa, mm.Saldoa, m.tipomov "
    "from movimmater mm left join movim m on m.xref = mm.xref "
    "where mm.codigo = :MAT and mm.filial = :FIL and mm.local = :LOC and mm.Movimenta_Estoque = :TRUE "
    "and mm.status = :NORMAL and mm.ItemSaida = :MATERIAL and mm.ControlaEstoque = :SIM and mm.data >= :DATA "
    "order by mm.data, mm.filial, mm.local, mm.item";
// :C fills two columns, and :C0 and :S0 are the cost and balance before the line.
const char* const kAtualizaLinha =
    "update movimmater set CustoMedio = :C, CustoMedioAnterior = :A, Custo = :C, Saldo = :S, Custoa = :C0, "
    "Saldoa = :S0 where xref = :XREF and codigo = :MAT and item = :ITEM";
const char* const kAtualizaSaldo =
    "update saldos set Saldo_Atual = :S, data_saldoatual = :HOJE, Custo_Atual = :C, processado = :TRUE "
    "where Filial = :FIL and Local = :LOC and Codigo = :MAT";
// Assigned in this order, each seeing the values set before it: the two
// "anterior" columns receive the new prices.
const char* const kAtualizaProduto =
    "update produto set precocompra = :UNITARIO, data_atualizacao_custo = :DATA, dataultimacompra = :DATA, "
    "precocusto = :C, precocustoanterior = :C, precocompraanterior = :UNITARIO where Codigo = :MAT";
const char* const kAtualizaSaldoCompra =
    "update saldos set pcusto = :PC, custoAquisicao_ultimaCompra = :PC, data_UltimaAquisicao = :DATA "
    "where Filial = :FIL and Local = :LOC and Codigo = :MAT";
const char* const kErro =
    "insert into AnaliseThreads (Data, Xref, `User`, SQLText, MensagemErro) "
    "values (:AGORA, :XREF, :USUARIO, :SQLTEXT, :ERRO)";

// A movement line as read by kLinhas. The cost and balance fields hold what is stored now and
// serve for comparison with the recomputed values.
struct TLinha {
    TDateTime Data;
    std::string Tipo, Xref, Sistema, TipoMov;
    int64_t Item = 0;
    TDecimal10 Qtde, PrecoCusto, CustoMedio, CustoMedioAnterior, Unitario, Custo, Saldo, Custoa, Saldoa;
};

// Holds the material's key and the fixed filter values of the cost statements together;
// ParametrosDe then picks what each text names.
TParams ChaveMaterial(const TMaterialMovido& m) {
    TParams p = Parametros({{"MAT", m.Material},
                            {"FIL", m.Filial},
                            {"LOC", m.Local},
                            {"MATERIAL", "M"},
                            {"TRUE", "True"},
                            {"NORMAL", "N"},
                            {"SIM", "Sim"}});
    return p;
}

// Finds the balance and cost just before m.Data, then walks the lines from that date on, carrying
// S (balance) and C (average cost) from one to the next. The running values keep ten decimals and
// are rounded on writing, so rounding does not add up along the chain. Its working state is local,
// so a retry begins again from the stored data.
void RealinharUm(TConexao& c, const TMaterialMovido& m) {
    const TParams chave = ChaveMaterial(m);
    auto com = [&](std::string_view sql, TParams extra = {}) {
        TParams p = ParametrosDe(sql, chave);
        for (const TParam& t : extra) p.CreateParam(t.Name, t.DataType) = t.Value;
        return p;
    };

    // The starting point.
    TDecimal10 S, C;
    // A separate flag is needed because a balance and cost of 0 are a valid starting point and
    // cannot stand for "not found".
    bool achou = false;
    {
        // The search is for a date strictly before m.Data, as the lines of that day are replayed
        // below. With lines on the 3rd and the 8th and m.Data on the 10th, the 8th supplies the
        // start.
        TParams e;
        Data(e, "DATA", m.Data);
        TResultadoSQL r = c.Executar(kUltimaDataAnterior, com(kUltimaDataAnterior, e));
        // max() returns one row even when nothing matches, so the NULL has to be tested as well as
        // the row count.
        if (!r.Linhas.empty() && !r.Linhas[0][0].IsNull()) {
            TParams e2;
            Data(e2, "DATA", r.Linhas[0][0].AsDateTime());
            TResultadoSQL l = c.Executar(kUltimaLinhaDaData, com(kUltimaLinhaDaData, e2));
            if (!l.Linhas.empty()) {
                S = l.Linhas[0][0].AsDecimal10();
                C = l.Linhas[0][1].AsDecimal10();
                achou = true;
            }
        }
    }
    // With no earlier line to start from, the opening balance and its cost are used; without a
    // saldos row, S and C keep their initial values.
    if (!achou) {
        TResultadoSQL r = c.Executar(kSaldoImplantacao, com(kSaldoImplantacao));
        if (!r.Linhas.empty()) {
            S = r.Linhas[0][0].AsDecimal10();
            C = r.Linhas[0][1].AsDecimal10();
        }
    }
    // S0 and C0 hold the state before the line being processed.
    TDecimal10 S0 = S, C0 = C, A = C;

    // The lines to realign.
    std::vector<TLinha> linhas;
    {
        TParams e;
        Data(e, "DATA", m.Data);
        TResultadoSQL r = c.Executar(kLinhas, com(kLinhas, e));
        linhas.reserve(r.Linhas.size());
        for (const auto& v : r.Linhas) {
            TLinha l;
            l.Data = v[0].AsDateTime();
            l.Tipo = v[1].AsString();
            l.Xref = v[2].AsString();
            l.Item = v[3].AsLargeInt();
            l.Qtde = v[4].AsDecimal10();
            l.PrecoCusto = v[5].AsDecimal10();
            l.CustoMedio = v[6].AsDecimal10();
            l.CustoMedioAnterior = v[7].AsDecimal10();
            l.Sistema = v[8].AsString();
            l.Unitario = v[9].AsDecimal10();
            l.Custo = v[10].AsDecimal10();
            l.Saldo = v[11].AsDecimal10();
            l.Custoa = v[12].AsDecimal10();
            l.Saldoa = v[13].AsDecimal10();
            l.TipoMov = v[14].AsString();
            linhas.push_back(std::move(l));
        }
    }

    // Points into `linhas`, which must not grow or be reordered from here on.
    const TLinha* compra = nullptr;
    for (const TLinha& l : linhas) {
        // An exit lowers the balance and leaves the average cost alone. A line that fits none of
        // the branches changes neither, but its stored values are still compared and corrected
        // below.
        if (l.Tipo == "S") {
            S = S - l.Qtde;
        } else if (l.Tipo == "E" && l.Sistema == "Y") {
            // These entries add quantity without being weighed into the cost, so C stays as it
            // was.
            S = S + l.Qtde;
        } else if (l.Tipo == "E" && (l.Sistema == "E" || l.Sistema == "A" || l.Sistema == "X" ||
                                     l.Sistema == "W" || l.Sistema == "T")) {
            // The remaining entry kinds are weighed into the average cost over the new balance.
            const TDecimal10 novoSaldo = l.Qtde + S;
            // The balance can be negative before an entry: -15 plus 10 gives -5, for which no
            // average exists, so the cost becomes 0. This test also keeps zero out of the
            // division.
            if (novoSaldo <= TDecimal10{}) {
                C = TDecimal10{};
            } else if (l.TipoMov == "050") {
                // Type 050 comes in at the running cost instead of its own price, so the average
                // does not move: 10 units and 20 units at 3 give 90 / 30 = 3.
                C = Quociente(Produto20(l.Qtde, C), Produto20(S, C), novoSaldo);
            } else {
                // The weighted average of the entry and the stock: 10 units at 5 entering a stock
                // of 20 at 2 give (50 + 40) / 30 = 3.
                C = Quociente(Produto20(l.Qtde, l.PrecoCusto), Produto20(S, C), novoSaldo);
            }
            A = C;
            S = novoSaldo;
        }
        // The line is updated when at least one of six stored values differs from the recomputed
        // one, which spares writes and row locks on lines already right. Balances are compared
        // after rounding to two decimals, as they are written that way.
        if (TextoSeis(l.CustoMedio) != TextoSeis(C) || TextoSeis(l.CustoMedioAnterior) != TextoSeis(A) ||
            TextoSeis(l.Custo) != TextoSeis(C) || TextoSeis(l.Saldo) != TextoSeis(R(S)) ||
            TextoSeis(l.Custoa) != TextoSeis(C0) || TextoSeis(l.Saldoa) != TextoSeis(R(S0))) {
            c.ExecSQL(kAtualizaLinha, Parametros({{"C", Seis(C)},
                                                  {"A", Seis(A)},
                                                  {"S", R(S)},
                                                  {"C0", Seis(C0)},
                                                  {"S0", R(S0)},
                                                  {"XREF", l.Xref},
                                                  {"MAT", m.Material},
                                                  {"ITEM", static_cast<long long>(l.Item)}}));
        }
        // Moved on after the comparison, since the update above needs the values from before this
        // line.
        S0 = S;
        C0 = C;
        // Later lines replace earlier ones, so after the loop this is the last line of type 040 or
        // 160 in date and item order.
        if (l.TipoMov == "040" || l.TipoMov == "160") compra = &l;
    }

    {
        // Runs even when there were no lines to replay; saldos then receives the starting balance
        // and cost.
        TParams e = Parametros({{"S", R(S)}, {"C", Seis(C)}});
        Data(e, "HOJE", Hoje());
        c.ExecSQL(kAtualizaSaldo, com(kAtualizaSaldo, e));
    }
    // Product prices are touched when the replayed period holds such a line. The price and date
    // come from that line, but C is the average after the last line of all.
    if (compra) {
        TParams e = Parametros({{"UNITARIO", Seis(compra->Unitario)}, {"C", Seis(C)}});
        Data(e, "DATA", compra->Data);
        c.ExecSQL(kAtualizaProduto, com(kAtualizaProduto, e));
        TParams e2 = Parametros({{"PC", Seis(compra->PrecoCusto)}});
        Data(e2, "DATA", compra->Data);
        c.ExecSQL(kAtualizaSaldoCompra, com(kAtualizaSaldoCompra, e2));
    }
}

}  // namespace

// Gives the job plain values of its own, so its thread does not depend on the caller's table. An
// inactive table yields an empty list, and a material listed twice is kept twice and realigned
// twice.
std::vector<TMaterialMovido> CopiarMateriaisMovidos(const TMemTable& materiais) {
    std::vector<TMaterialMovido> r;
    TMemTable copia(materiais);  // walking it must not move the caller's cursor
    if (!copia.Active()) return r;
    copia.First();
    while (!copia.Eof()) {
        r.push_back({copia.FieldByName("Material").AsString(), copia.FieldByName("Filial").AsString(),
                     copia.FieldByName("Local").AsString(), copia.FieldByName("Data").AsDateTime()});
        copia.Next();
    }
    return r;
}

// The key marks the run's rows in the shared work tables; the number sets runs of one user apart.
// User "ANA" with 57 gives "ANA57".
std::string ChaveTrabalhoReservas(const std::string& usuario) {
    return usuario + std::to_string(AleatorioSeguro(999));
}

// Reports failure through the log and a false result instead of an exception. For one product,
// customer orders of 5 and production exits of 3 become two auxiliary rows and then a reservation
// of 8, while a purchase order of 10 becomes its forecast.
bool ExecutarAcertoReservas(TConexao& conexao, const std::string& chave) {
    // One set serves all the statements. The texts, accents included, have to equal what the
    // columns hold, or the statement quietly selects nothing.
    TParams todos = Parametros({{"CHAVE", chave},
                                {"TM_PEDIDO", "010"},
                                {"TM_PRODUCAO", "160"},
                                {"TM_COMPRA", "015"},
                                {"SIT4", 4},
                                {"SIT5", 5},
                                {"SIT8", 8},
                                {"SIT43", 43},
                                {"SIT44", 44},
                                {"SIM", "Sim"},
                                {"NAO", "Não"},
                                {"NORMAL", "N"},
                                {"EXP_A", "A"},
                                {"EXP_C", "C"},
                                {"EXP_I", "I"},
                                {"SAIDA", "S"},
                                {"ENTRADA", "E"},
                                {"MATERIAL", "M"},
                                {"EM_FABRICACAO", "Em Fabricação"},
                                {"SIS_X", "X"},
                                {"SIS_O", "O"},
                                {"SIS_C", "C"},
                                {"SIS_F", "F"},
                                {"OS_T", "T"},
                                {"OS_A", "A"}});
    try {
        // Every sale starts a run: runs of other terminals and the cost jobs
        // lock the same saldos rows, and the loser of a deadlock runs again.
        ExecutarComRetentativas(conexao, [&] {
            // The order matters: the key's old rows go first, so that a repeated run does not
            // count them twice; the sources are then collected and grouped; saldos is zeroed
            // before the new figures are written, which clears products that no longer have open
            // orders.
            for (const char* sql : kReservas) conexao.ExecSQL(sql, ParametrosDe(sql, todos));
        });
        return true;
    } catch (const std::exception& e) {
        GravarLog("Acerto de reservas e previsões " + chave + " desfeito: " + e.what());
        return false;
    }
}

// Treats each material as a unit of its own, so a failure does not undo those already done.
// Returns how many were realigned: with five materials and the third failing, the result is 4 if
// the error could be recorded and 2 if not.
int ExecutarRealinhamento(TConexao& conexao, const std::string& xref, const std::string& usuario,
                          const std::vector<TMaterialMovido>& materiais, IMensagens& avisos) {
    int realinhados = 0;
    for (const TMaterialMovido& m : materiais) {
        // Kept outside the try block because the exception is gone once its handler ends, and the
        // text is needed afterwards.
        std::string erro;
        try {
            // A deadlock with another job or terminal is retried, not reported.
            ExecutarComRetentativas(conexao, [&] { RealinharUm(conexao, m); });
            ++realinhados;
            continue;
        } catch (const std::exception& e) {
            erro = e.what();
        }
        // The error row is written after the failed unit has ended, in a unit of its own, so it
        // does not share that unit's fate.
        try {
            TParams p = Parametros({{"XREF", xref},
                                    {"USUARIO", usuario},
                                    {"SQLTEXT", m.Filial + "-" + m.Local + "-" + m.Material},
                                    {"ERRO", erro}});
            p.CreateParam("AGORA", TFieldType::ftDateTime) = Agora();
            ExecutarComRetentativas(conexao, [&] { conexao.ExecSQL(kErro, p); });
        } catch (const std::exception& e) {
            GravarLog("Realinhamento " + xref + " interrompido no material " + m.Material + " (" + erro +
                      "); o registro do erro falhou: " + e.what());
            // When even the error cannot be recorded, the run stops; the materials after this one
            // are not tried.
            return realinhados;
        }
        AvisarErroRealinhamento(avisos, m.Material);
    }
    return realinhados;
}

void AvisarErroRealinhamento(IMensagens& avisos, const std::string& material) {
    // During shutdown the warning is dropped, as there may be no window left to show it; the
    // record in AnaliseThreads was already made.
    if (TrabalhosEstoqueEncerrando()) return;
    avisos.MsgAvisar("Aviso",
                     "Ocorreu um erro ao tentar Realinhar o seguinte item:\r\n\nMaterial: " + material);
}

// Sets the flag and returns at once; it neither waits for running jobs nor interrupts them.
void EncerrarTrabalhosEstoque() { gEncerrando = true; }
void RetomarTrabalhosEstoque() { gEncerrando = false; }
bool TrabalhosEstoqueEncerrando() { return gEncerrando; }

// The key is made in the caller's thread, and the lambda's copy of the shared pointer keeps the
// pool alive while the detached thread runs. The catch is needed because an exception leaving a
// thread ends the whole process.
void IniciarAcertoReservas(std::shared_ptr<TPoolConexoes> pool, const std::string& usuario) {
    std::thread([pool = std::move(pool), chave = ChaveTrabalhoReservas(usuario)] {
        NomearThread("ResPrevMater");
        try {
            TPoolConexoes::THandle link = pool->Adquirir();
            // The result can be ignored: a failure has already been logged inside.
            ExecutarAcertoReservas(*link, chave);
        } catch (const std::exception& e) {
            GravarLog("Acerto de reservas e previsões " + chave + " sem conexão: " + e.what());
        }
    }).detach();
}

// The thread owns its texts and the material list and shares the pool and `avisos`, so the caller
// may go away first. Warnings are raised from this worker thread, which the IMensagens
// implementation given here has to support; `avisos` must not be null, as it is dereferenced
// without a test.
void IniciarRealinhamento(std::shared_ptr<TPoolConexoes> pool, const std::string& xref,
                          const std::string& usuario, std::vector<TMaterialMovido> materiais,
                          std::shared_ptr<IMensagens> avisos) {
    std::thread([pool = std::move(pool), xref, usuario, materiais = std::move(materiais),
                 avisos = std::move(avisos)] {
        NomearThread("RealinhaMater");
        try {
            TPoolConexoes::THandle link = pool->Adquirir();
            ExecutarRealinhamento(*link, xref, usuario, materiais, *avisos);
        } catch (const std::exception& e) {
            GravarLog("Realinhamento " + xref + " sem conexão: " + e.what());
        }
    }).detach();
}

}  // namespace pdv
